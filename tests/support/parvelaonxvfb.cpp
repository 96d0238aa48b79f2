// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/parvelaonxvfb.h"

#include "support/testfiles.h"

#include <csignal>

QProcessEnvironment parvelaEnvironment(const QString& home, const XvfbSession* session)
{
    if (!session)
        return {};
    QProcessEnvironment env = session->environment();
    env.insert(QStringLiteral("PARVELA_HOME"), home);
    return env;
}

ParvelaOnXvfb::ParvelaOnXvfb(const QString& home, const XvfbSession* session)
    : ParvelaOnXvfb(parvelaEnvironment(home, session))
{
}

ParvelaOnXvfb::ParvelaOnXvfb(const QProcessEnvironment& environment) : m_environment(environment) {}

ParvelaOnXvfb::~ParvelaOnXvfb()
{
    kill();
}

QString ParvelaOnXvfb::program()
{
    return QStringLiteral(PARVELA_EXE);
}

void ParvelaOnXvfb::useRootWindow()
{
    m_environment.insert(QStringLiteral("PARVELA_WALLPAPER_BACKEND"), QStringLiteral("x11"));
}

bool ParvelaOnXvfb::start(const QStringList& arguments)
{
    QProcessEnvironment env = m_environment;
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("parvela.shell.debug=true"));
    m_process.setProcessEnvironment(env);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_log.clear();
    QStringList command = m_launcher;
    command << program() << arguments;
    const QString first = command.takeFirst();
    m_process.start(first, command);
    return m_process.waitForStarted(10000);
}

bool ParvelaOnXvfb::waitForLog(const char* text, int timeoutMs,
                               const std::function<void()>& meanwhile)
{
    waitUntil(
        [&] {
            if (meanwhile)
                meanwhile();
            return log().contains(text) || !isRunning();
        },
        timeoutMs);
    return log().contains(text);
}

bool ParvelaOnXvfb::waitForStartUp(int timeoutMs, const std::function<void()>& meanwhile)
{
    return waitForLog("start-up finished", timeoutMs, meanwhile) && isRunning();
}

bool ParvelaOnXvfb::waitForEnd(int timeoutMs)
{
    return waitUntil([&] { return !isRunning(); }, timeoutMs);
}

::testing::AssertionResult ParvelaOnXvfb::runToEnd(int timeoutMs, const QStringList& arguments)
{
    if (!start(arguments))
        return ::testing::AssertionFailure() << "Parvela did not start";
    if (!waitForEnd(timeoutMs))
        return ::testing::AssertionFailure() << "change-and-quit did not end the program\n"
                                             << log().constData();
    if (exitCode() != 0)
        return ::testing::AssertionFailure() << "Parvela ended with " << exitCode() << "\n"
                                             << log().constData();
    return ::testing::AssertionSuccess();
}

bool ParvelaOnXvfb::terminate(int timeoutMs)
{
    // A pid of 0 would signal the test's whole process group.
    if (!isRunning())
        return true;
    ::kill(pid_t(m_process.processId()), SIGTERM);
    return m_process.waitForFinished(timeoutMs);
}

void ParvelaOnXvfb::kill()
{
    if (isRunning()) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

QByteArray ParvelaOnXvfb::log()
{
    m_log += m_process.readAllStandardError();
    return m_log;
}

int ParvelaOnXvfb::exitCode() const
{
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

ProcessResult ParvelaOnXvfb::run(const QStringList& arguments, int timeoutMs) const
{
    QStringList command = m_launcher;
    command << program() << arguments;
    const QString first = command.takeFirst();
    return runProcess(first, command, m_environment, timeoutMs);
}
