// SPDX-License-Identifier: GPL-3.0-or-later

// Parvela and Tessorin as real processes on the private X server: each shows
// its window and a termination signal ends it cleanly.

#include "support/processresult.h"
#include "support/testfiles.h"
#include "support/xvfbsession.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <csignal>
#include <ostream>

namespace {

struct ProgramCase
{
    const char* title;
    const char* executable;
    int signal;
    const char* signalName;
    // Parvela started with the session still shows its window when, as here,
    // there is no notification area.
    const char* argument = nullptr;
};

// The pids of the visible windows titled exactly `title`.
QStringList windowPids(const QProcessEnvironment& env, const QString& title)
{
    const ProcessResult found = runProcess(
        "xdotool", {"search", "--onlyvisible", "--name", '^' + title + '$', "getwindowpid", "%@"},
        env, 5000);
    if (found.code != 0)
        return {};
    return found.out.split('\n', Qt::SkipEmptyParts);
}

// Names the case in test listings (and so in ctest's test names).
void PrintTo(const ProgramCase& param, std::ostream* out)
{
    *out << param.title << '_' << param.signalName;
    if (param.argument)
        *out << "_with" << QString::fromLatin1(param.argument).remove(u'-').toStdString();
}

class ProgramProcess : public ::testing::TestWithParam<ProgramCase>
{
};

} // namespace

TEST_P(ProgramProcess, ShowsItsWindowAndQuitsCleanlyOnSignal)
{
    const ProgramCase& param = GetParam();
    ASSERT_NE(XvfbSession::primary(), nullptr);
    const QProcessEnvironment env = XvfbSession::primary()->environment();

    // Everything the programs write goes to a folder of the test's own.
    TempFolder home;
    QProcessEnvironment programEnv = env;
    programEnv.insert(QStringLiteral("PARVELA_HOME"), home.path());
    programEnv.insert(QStringLiteral("TESSORIN_HOME"), home.path());

    QProcess program;
    program.setProcessEnvironment(programEnv);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(param.executable, param.argument
                                        ? QStringList{QString::fromLatin1(param.argument)}
                                        : QStringList{});
    ASSERT_TRUE(program.waitForStarted(10000)) << qPrintable(program.errorString());
    const QString pid = QString::number(program.processId());

    const bool shown = waitUntil(
        [&] {
            return windowPids(env, param.title).contains(pid) ||
                   program.state() == QProcess::NotRunning;
        },
        // Started with the session, Parvela first waits some seconds for a
        // notification area to come up.
        30000);
    ASSERT_TRUE(shown && program.state() == QProcess::Running)
        << "no visible window titled exactly \"" << param.title << "\" from pid " << qPrintable(pid)
        << (program.state() == QProcess::NotRunning ? " (the program ended)" : "");

    ::kill(pid_t(program.processId()), param.signal);
    const bool ended = program.waitForFinished(5000);
    if (!ended) {
        program.kill();
        program.waitForFinished();
    }
    ASSERT_TRUE(ended) << param.signalName << " did not end the program";
    ASSERT_EQ(program.exitStatus(), QProcess::NormalExit) << "killed by " << param.signalName;
    EXPECT_EQ(program.exitCode(), 0);
}

// The signal handling is shared code: every signal once, and each program once.
INSTANTIATE_TEST_SUITE_P(
    Programs, ProgramProcess,
    ::testing::Values(ProgramCase{"Parvela", PARVELA_EXE, SIGTERM, "SIGTERM"},
                      ProgramCase{"Parvela", PARVELA_EXE, SIGINT, "SIGINT"},
                      ProgramCase{"Parvela", PARVELA_EXE, SIGHUP, "SIGHUP"},
                      ProgramCase{"Parvela", PARVELA_EXE, SIGTERM, "SIGTERM", "--session"},
                      ProgramCase{"Tessorin", TESSORIN_EXE, SIGTERM, "SIGTERM"}));
