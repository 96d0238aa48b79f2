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

// A real Wayland desktop, headless, with the outputs asked for and a session
// bus of its own: sway with waybar as the StatusNotifierItem host, or GNOME
// Shell with its AppIndicator extension (and a stand-in system bus, which the
// shell needs). Neither runs as root: a test run as root runs the whole
// session (the buses, the compositor, the bar and every program the test
// starts in it) as "nobody" through setpriv, in folders of its own that nobody
// may write. Whatever the session starts ends with it.
class WaylandSession
{
public:
    enum class Compositor
    {
        Sway,
        Gnome
    };

    struct Output
    {
        QString name; // sway: HEADLESS-1, HEADLESS-2, ... in the order given
        QSize size;
        QPoint position;
    };

    WaylandSession(Compositor compositor, QList<Output> outputs);
    ~WaylandSession();
    WaylandSession(const WaylandSession&) = delete;
    WaylandSession& operator=(const WaylandSession&) = delete;

    // Starts the buses, the compositor and the tray's host, and returns once
    // the host has registered (and GNOME's overview, which it starts in, is
    // closed). On failure `error` says why, with the compositor's last words.
    bool start(QString* error);
    void stop();

    // A folder the session's user may write, for the program's settings and
    // pictures.
    QString folder() const;
    // Makes a file or folder the test wrote readable and writable by the
    // session's user.
    void handOver(const QString& path) const;

    // The environment of a program inside the session: childEnvironment() with
    // the session's Wayland display, session bus (and sway socket) and its
    // XDG_CURRENT_DESKTOP, on Qt's Wayland platform.
    QProcessEnvironment environment() const;
    // What a command line must start with to run as the session's user:
    // empty when the test does not run as root.
    QStringList runAs() const;
    // Runs a program inside the session, as its user, to its end.
    ProcessResult run(const QString& program, const QStringList& arguments,
                      int timeoutMs = 30000) const;

    // What `output` shows now (on GNOME, the whole screen); a null image when
    // it could not be taken.
    QImage screenshot(const QString& output) const;
    // The bus names of the StatusNotifierItems the host knows
    // (org.kde.StatusNotifierWatcher's RegisteredStatusNotifierItems).
    QStringList trayItems() const;

private:
    bool fail(QString* error, const QString& message);
    std::unique_ptr<QProcess> startInSession(const QString& program, const QStringList& arguments,
                                             const QString& logName) const;

    Compositor m_compositor;
    QList<Output> m_outputs;
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<QProcess> m_bus;
    std::unique_ptr<QProcess> m_systemBus;
    std::unique_ptr<QProcess> m_compositorProcess;
    std::unique_ptr<QProcess> m_bar;
    QString m_swaySocket;
    QString m_waylandDisplay;
};
