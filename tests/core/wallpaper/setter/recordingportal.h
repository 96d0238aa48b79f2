// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A desktop portal of the tests' own on a private bus: it owns
// org.freedesktop.portal.Desktop, records what SetWallpaperFile is handed
// (reading the picture through the descriptor it gets) and ends each request
// the way the test asks. It runs on a thread of its own with a connection of
// its own, so a setter that waits on the test's thread cannot starve it.

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVariantMap>

#include <memory>

class PortalObject;
class QObject;

class RecordingPortal
{
public:
    enum class Answer
    {
        BeforeReply, // the Response is sent before the call's reply
        AfterReply,
        OnItsOwnPath, // as portals without handle_token: a request path of its own
        Never,
        Refuse,      // an error reply instead of a request
        NoWallpaper, // the portal runs, without the Wallpaper interface
    };

    struct Call
    {
        QString parentWindow;
        QVariantMap options;
        QByteArray bytes;    // read through the descriptor
        int accessMode = -1; // of the descriptor, O_RDONLY, O_WRONLY or O_RDWR
        QString requestPath; // where the request was answered
    };

    struct Record
    {
        QList<Call> calls;
        QStringList closed; // requests the caller closed
    };

    RecordingPortal(QString busAddress, Answer answer, uint response = 0);
    ~RecordingPortal();
    RecordingPortal(const RecordingPortal&) = delete;
    RecordingPortal& operator=(const RecordingPortal&) = delete;

    bool start(QString* error);
    Record record() const;

private:
    friend class PortalObject;
    friend class RequestObject;

    QString m_busAddress;
    QString m_connectionName;
    Answer m_answer;
    uint m_response;
    QThread m_thread;
    std::unique_ptr<QObject> m_object; // lives on m_thread
    mutable QMutex m_mutex;
    Record m_record;
};
