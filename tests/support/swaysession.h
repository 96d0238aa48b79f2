// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "support/processresult.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>

class QProcess;
class QTemporaryDir;

// A real sway compositor, headless, with the outputs asked for, a session bus
// of its own and waybar on it as the StatusNotifierItem host. sway refuses to
// run as root: a test run as root runs the whole session (the bus, sway, the
// bar and every program the test starts in it) as "nobody" through setpriv,
// in folders of its own that nobody may write. Whatever the session starts
// ends with it.
class SwaySession
{
public:
    struct Output
    {
        QString name; // HEADLESS-1, HEADLESS-2, ... in the order given
        QSize size;
        QPoint position;
    };

    explicit SwaySession(QList<Output> outputs);
    ~SwaySession();
    SwaySession(const SwaySession&) = delete;
    SwaySession& operator=(const SwaySession&) = delete;

    // Starts the bus, sway and the bar, and returns once the bar has
    // registered as the tray's host. On failure `error` says why, with the
    // compositor's last words.
    bool start(QString* error);
    void stop();

    // A folder the session's user may write, for the program's settings and
    // pictures.
    QString folder() const;
    // Makes a file or folder the test wrote readable and writable by the
    // session's user.
    void handOver(const QString& path) const;

    // The environment of a program inside the session: childEnvironment() with
    // the session's Wayland display, sway socket, session bus and
    // XDG_CURRENT_DESKTOP=sway, on Qt's Wayland platform.
    QProcessEnvironment environment() const;
    // What a command line must start with to run as the session's user:
    // empty when the test does not run as root.
    QStringList runAs() const;
    // Runs a program inside the session, as its user, to its end.
    ProcessResult run(const QString& program, const QStringList& arguments,
                      int timeoutMs = 30000) const;

    // What `output` shows now; a null image when grim could not take it.
    QImage screenshot(const QString& output) const;
    // The bus names of the StatusNotifierItems the host knows
    // (org.kde.StatusNotifierWatcher's RegisteredStatusNotifierItems).
    QStringList trayItems() const;
    // The app_ids of the windows sway shows.
    QStringList windows() const;

private:
    bool fail(QString* error, const QString& message);
    std::unique_ptr<QProcess> startInSession(const QString& program, const QStringList& arguments,
                                             const QString& logName) const;

    QList<Output> m_outputs;
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<QProcess> m_bus;
    std::unique_ptr<QProcess> m_sway;
    std::unique_ptr<QProcess> m_bar;
    QString m_swaySocket;
    QString m_waylandDisplay;
};
