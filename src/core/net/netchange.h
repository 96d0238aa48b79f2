// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A wallpaper change from the internet: the picture's address is fetched
// into memory, its bytes are kept unchanged as appFolder + "FromNET.jpg",
// and the same road as a local picture decodes, composes and sets it. With
// "SaveFromTheNet" on, every download that became the wallpaper is also kept
// in "_savedAUTO". One change at a time: the download and the change that
// follows count as one.

#include "core/net/download.h"
#include "core/util/apppaths.h"
#include "core/util/failure.h"

#include <QDateTime>
#include <QObject>
#include <QString>

class Clock;
class QNetworkAccessManager;
class SettingsModel;
class WallpaperChanger;

// keepDownloadedPicture: copies "FromNET.jpg" to appFolder + folderName, named from the
// local time "yyyyMMddhhmmss" + "_saved.jpg". Nothing when there is no
// download yet or a copy of that second exists already. Returns the copy's
// path, empty when none was made (with the reason in `error` on a failure).
QString keepDownloadedPicture(const QString& appFolder, const QString& folderName,
                              const QDateTime& now, QString* error = nullptr);

class NetWallpaperChange : public QObject
{
    Q_OBJECT
public:
    NetWallpaperChange(WallpaperChanger* changer, const SettingsModel* settings, AppPaths paths,
                       const Clock* clock, QNetworkAccessManager* manager = nullptr,
                       QObject* parent = nullptr);

    PictureDownload& download() { return m_download; }

    // internetLOAD and the change that follows. False, with nothing done,
    // while a change of either road runs.
    bool start(const QString& address, bool screenSaverRun = false);
    // From the start of the download to the end of the change.
    bool isBusy() const { return m_busy; }

    // Ending the program mid-change: true when one runs, and deferredExitDue
    // follows its end.
    bool deferExit();
    // Gives up a download under way (nothing has reached the desktop yet); a
    // change already past its download goes on. The end is told as usual.
    void cancelDownload();

Q_SIGNALS:
    // The download begins; downloadEnded follows once, when its transfer has
    // ended (the busy indicator runs in between).
    void started(const QString& address);
    void downloadEnded(bool ok);
    // The transfer's states, for the status bar.
    void stateChanged(int state, const QString& text);
    // The change has ended; `failure` says why it failed: the download's
    // (DownloadFailed, with the address) or the wallpaper change's.
    void finished(bool ok, const Failure& failure);
    void deferredExitDue();

private:
    void onDownloaded(bool ok, const QByteArray& body, const QString& reason);
    void onChanged(bool ok, const Failure& failure);
    void end(bool ok, const Failure& failure);

    WallpaperChanger* m_changer;
    const SettingsModel* m_settings;
    AppPaths m_paths;
    const Clock* m_clock;
    PictureDownload m_download;
    QString m_address;
    bool m_screenSaverRun = false;
    bool m_busy = false;
    bool m_waitingForChanger = false;
    bool m_exitDeferred = false;
};
