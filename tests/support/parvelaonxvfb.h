// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "support/processresult.h"
#include "support/xvfbsession.h"

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

// The environment of a Parvela run by a test: `session`'s (see
// XvfbSession::environment()) with PARVELA_HOME set to `home`. Empty when
// there is no session.
QProcessEnvironment parvelaEnvironment(const QString& home,
                                       const XvfbSession* session = XvfbSession::primary());

// The Parvela program as a real process on a private X server. The
// environment can be added to until start(); start() turns on the shell's
// debug lines, which say when the start-up is over, and collects its error
// stream. A program still running when the object goes is killed.
class ParvelaOnXvfb
{
public:
    explicit ParvelaOnXvfb(const QString& home,
                           const XvfbSession* session = XvfbSession::primary());
    explicit ParvelaOnXvfb(const QProcessEnvironment& environment);
    ~ParvelaOnXvfb();
    ParvelaOnXvfb(const ParvelaOnXvfb&) = delete;
    ParvelaOnXvfb& operator=(const ParvelaOnXvfb&) = delete;

    // The program the build made.
    static QString program();

    QProcessEnvironment& environment() { return m_environment; }
    const QProcessEnvironment& environment() const { return m_environment; }
    // Sets the wallpaper on the X server's root window, where a test can grab it.
    void useRootWindow();
    // What the command line starts with, to run the program as another user
    // (SwaySession::runAs()); nothing by default.
    void setLauncher(const QStringList& launcher) { m_launcher = launcher; }

    // Starts the program; false when it could not be started.
    bool start(const QStringList& arguments = {});
    // Waits until its log holds `text`; `meanwhile` runs at every look. False
    // when the program ended or the time ran out first.
    bool waitForLog(const char* text, int timeoutMs = 20000,
                    const std::function<void()>& meanwhile = {});
    // Waits until its start-up is over and it still runs.
    bool waitForStartUp(int timeoutMs = 20000, const std::function<void()>& meanwhile = {});
    // Waits for its end, running the test's event loop meanwhile (a server
    // of the test's may have to answer it). False when the time ran out.
    bool waitForEnd(int timeoutMs);
    // Starts it and waits for its end, as for a change-and-quit run: a
    // success when it ended by itself with exit code 0, otherwise a failure
    // that says why and shows its log.
    ::testing::AssertionResult runToEnd(int timeoutMs, const QStringList& arguments = {});
    // Ends it as the session does at logout (SIGTERM) and waits for its end.
    bool terminate(int timeoutMs = 5000);
    // Kills it if it still runs.
    void kill();

    // Everything it wrote to its error stream so far.
    QByteArray log();
    QProcess& process() { return m_process; }
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    qint64 processId() const { return m_process.processId(); }
    // Waits for its end without running the event loop.
    bool waitForFinished(int timeoutMs) { return m_process.waitForFinished(timeoutMs); }
    // Its exit code once ended by itself; -1 when it crashed or was killed.
    int exitCode() const;

    // Another Parvela, run to its end in the same environment: a command to
    // the running one, or a one-shot change.
    ProcessResult run(const QStringList& arguments, int timeoutMs = 30000) const;

private:
    QProcessEnvironment m_environment;
    QStringList m_launcher;
    QProcess m_process;
    QByteArray m_log;
};
