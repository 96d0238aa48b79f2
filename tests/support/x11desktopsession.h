// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "support/processresult.h"
#include "support/xvfbsession.h"

#include <QImage>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QProcess;
class QTemporaryDir;

// A real X11 desktop on a private Xvfb: a session bus of its own and the
// program that draws the desktop's background (xfdesktop, pcmanfm-qt,
// pcmanfm), told which desktop it is through XDG_CURRENT_DESKTOP. Whatever the
// session starts ends with it.
class X11DesktopSession
{
public:
    // `desktop` is the XDG_CURRENT_DESKTOP value, `command` the program that
    // draws the desktop with its arguments. The desktop counts as drawn once
    // `xwininfo -root -tree` shows `readyWindow`, or by default a window that
    // covers the screen (xfdesktop without a window manager keeps its window
    // small and draws on the root window as well).
    X11DesktopSession(QString desktop, QStringList command, QString readyWindow = {},
                      QSize screen = QSize(1280, 720));
    ~X11DesktopSession();
    X11DesktopSession(const X11DesktopSession&) = delete;
    X11DesktopSession& operator=(const X11DesktopSession&) = delete;

    // Sets a variable for the desktop's program alone (e.g. its scale), before
    // start().
    void setDesktopVariable(const QString& name, const QString& value)
    {
        m_desktopVariables.insert(name, value);
    }

    // Starts the display, the bus and the desktop, and returns once the
    // desktop is drawn. On failure `error` says why.
    bool start(QString* error);
    // Starts another program of the desktop inside the running session (a
    // panel, say); it ends with the session. False when it did not start.
    bool startProgram(const QStringList& command);
    void stop();

    // For programs inside: the display's environment with the session bus and
    // the desktop's name, and no wallpaper backend forced.
    QProcessEnvironment environment() const;
    // What the screen shows now (the root window with everything on it).
    QImage screenshot() const;
    QSize screenSize() const { return m_screen; }

private:
    bool fail(QString* error, const QString& message);

    QString m_desktop;
    QStringList m_command;
    QString m_readyWindow;
    QSize m_screen;
    QProcessEnvironment m_desktopVariables;
    std::unique_ptr<XvfbSession> m_display;
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<QProcess> m_bus;
    std::unique_ptr<QProcess> m_shell;
    std::vector<std::unique_ptr<QProcess>> m_programs;
};
