// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QProcessEnvironment>
#include <QSize>
#include <QString>

#include <memory>

class QProcess;
class QTemporaryDir;

// A private X server (Xvfb) for tests that need a real display, and on request a
// tray host on it. The xvfb test mains run one for the whole test process (see
// primary()); a test body may start more of its own. Whatever a session starts
// ends with the session, or with the test process if that dies first.
class XvfbSession
{
public:
    explicit XvfbSession(QSize screenSize = QSize(1920, 1080));
    ~XvfbSession();
    XvfbSession(const XvfbSession&) = delete;
    XvfbSession& operator=(const XvfbSession&) = delete;

    // Starts Xvfb on a display number it picks itself and returns once the
    // display accepts connections. On failure `error` says why.
    bool start(QString* error = nullptr);

    // Starts a tray host (trayer) on the display and returns once it owns the
    // _NET_SYSTEM_TRAY_S0 selection, so tray icons created afterwards dock.
    bool startTrayHost(QString* error = nullptr);

    // Ends the tray host and the server; the destructor calls it.
    void stop();

    bool isRunning() const;
    QString display() const; // ":N", empty while not running
    // The session's XDG_RUNTIME_DIR (mode 0700), gone with the session.
    QString runtimeDir() const;

    // The environment for a child process that should live on this display:
    // childEnvironment() with the session's home and XDG folders, plus
    // DISPLAY, QT_QPA_PLATFORM=xcb and the X11 wallpaper backend. Nothing of
    // the test process's own environment but PATH gets in, so a program under
    // test never reaches the desktop of the developer who runs the tests.
    // Holds nothing at all before start().
    QProcessEnvironment environment() const;

    // The session the test main started, or null outside the xvfb mains.
    static XvfbSession* primary();
    static void setPrimary(XvfbSession* session);

private:
    bool fail(QString* error, const QString& message);
    static void endProcess(std::unique_ptr<QProcess>& process);

    QSize m_screenSize;
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QProcess> m_trayHost;
    QString m_display;
};
