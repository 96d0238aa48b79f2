// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/x11desktopsession.h"

#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <unistd.h>

namespace {

// The processes whose environment holds `entry`, or `entry` with more after a
// comma (the bus adds its guid to the address it hands the programs it starts). Desktops start
// helpers of their own (Plasma's KIO workers in a session of their own, programs the bus starts on
// demand) that outlive the program the test started; each of them inherited the session's bus
// address, which no other process has.
QList<pid_t> processesWith(const QByteArray& entry)
{
    QList<pid_t> found;
    const QStringList ids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& id : ids) {
        bool number = false;
        const pid_t pid = pid_t(id.toInt(&number));
        if (!number || pid == ::getpid())
            continue;
        QFile environ(QStringLiteral("/proc/") + id + QStringLiteral("/environ"));
        if (!environ.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> entries = environ.readAll().split('\0');
        if (std::any_of(entries.cbegin(), entries.cend(), [&](const QByteArray& e) {
                return e == entry || e.startsWith(QByteArray(entry + ','));
            }))
            found.append(pid);
    }
    return found;
}

void endProcessesWith(const QByteArray& entry)
{
    QList<pid_t> left = processesWith(entry);
    for (const pid_t pid : left)
        ::kill(pid, SIGTERM);
    for (int i = 0; i < 20 && !left.isEmpty(); ++i) {
        QThread::msleep(100);
        left = processesWith(entry);
    }
    for (const pid_t pid : left)
        ::kill(pid, SIGKILL);
}

} // namespace

X11DesktopSession::X11DesktopSession(QString desktop, QStringList command, QString readyWindow,
                                     QSize screen)
    : m_desktop(std::move(desktop)), m_command(std::move(command)),
      m_readyWindow(std::move(readyWindow)), m_screen(screen)
{
}

X11DesktopSession::~X11DesktopSession()
{
    stop();
}

bool X11DesktopSession::fail(QString* error, const QString& message)
{
    if (error)
        *error = message;
    stop();
    return false;
}

QProcessEnvironment X11DesktopSession::environment() const
{
    if (!m_display || !m_root)
        return {};
    QProcessEnvironment env = m_display->environment();
    env.remove(QStringLiteral("PARVELA_WALLPAPER_BACKEND"));
    env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), m_desktop);
    env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("x11"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + m_root->path() + QStringLiteral("/bus"));
    return env;
}

bool X11DesktopSession::start(QString* error)
{
    for (const QString& tool : {m_command.value(0), QStringLiteral("dbus-daemon"),
                                QStringLiteral("xwininfo"), QStringLiteral("import")}) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            return fail(
                error, tool + QStringLiteral(" is not installed (scripts/install-deps brings it)"));
    }
    m_display = std::make_unique<XvfbSession>(m_screen);
    QString why;
    if (!m_display->start(&why))
        return fail(error, QStringLiteral("Xvfb did not start: ") + why);
    m_root = std::make_unique<QTemporaryDir>();
    if (!m_root->isValid())
        return fail(error, QStringLiteral("no temporary folder"));
    const QString logs = m_root->path();

    const QString bus = m_root->path() + QStringLiteral("/bus");
    m_bus = std::make_unique<QProcess>();
    m_bus->setProcessEnvironment(environment());
    m_bus->setProcessChannelMode(QProcess::MergedChannels);
    m_bus->setStandardOutputFile(logs + QStringLiteral("/bus.log"));
    m_bus->start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--session"), QStringLiteral("--nofork"),
                  QStringLiteral("--address=unix:path=") + bus});
    if (!m_bus->waitForStarted(10000) || !waitUntil([&] { return QFileInfo::exists(bus); }))
        return fail(error, QStringLiteral("the session bus did not start: ") +
                               logTail(logs + QStringLiteral("/bus.log")));

    m_shell = std::make_unique<QProcess>();
    QProcessEnvironment shellEnvironment = environment();
    shellEnvironment.insert(m_desktopVariables);
    m_shell->setProcessEnvironment(shellEnvironment);
    m_shell->setProcessChannelMode(QProcess::MergedChannels);
    m_shell->setStandardOutputFile(logs + QStringLiteral("/desktop.log"));
    QStringList arguments = m_command;
    const QString program = arguments.takeFirst();
    m_shell->start(program, arguments);
    const QString covering =
        !m_readyWindow.isEmpty()
            ? m_readyWindow
            : QStringLiteral("%1x%2+0+0").arg(m_screen.width()).arg(m_screen.height());
    QString windows;
    const bool up = m_shell->waitForStarted(10000) &&
                    waitUntil(
                        [&] {
                            if (m_shell->state() == QProcess::NotRunning)
                                return true;
                            const ProcessResult r =
                                runProcess(QStringLiteral("xwininfo"),
                                           {QStringLiteral("-root"), QStringLiteral("-tree")},
                                           environment(), 5000);
                            windows = r.out;
                            return r.out.contains(covering);
                        },
                        20000);
    if (!up || m_shell->state() == QProcess::NotRunning) {
        const QString how = m_shell->state() == QProcess::NotRunning
                                ? QStringLiteral(" ended with %1").arg(m_shell->exitCode())
                                : QStringLiteral(" did not draw a desktop");
        return fail(error, m_command.join(u' ') + how + QStringLiteral(": ") +
                               logTail(logs + QStringLiteral("/desktop.log")) +
                               QStringLiteral("\nwindows:\n") + windows);
    }
    return true;
}

bool X11DesktopSession::startProgram(const QStringList& command)
{
    auto program = std::make_unique<QProcess>();
    program->setProcessEnvironment(environment());
    program->setProcessChannelMode(QProcess::MergedChannels);
    program->setStandardOutputFile(m_root->path() +
                                   QStringLiteral("/program-%1.log").arg(m_programs.size()));
    program->start(command.first(), command.mid(1));
    const bool started = program->waitForStarted(10000);
    m_programs.push_back(std::move(program));
    return started;
}

void X11DesktopSession::stop()
{
    for (std::unique_ptr<QProcess>& program : m_programs)
        endProcess(program);
    m_programs.clear();
    endProcess(m_shell);
    endProcess(m_bus);
    if (m_root)
        endProcessesWith("DBUS_SESSION_BUS_ADDRESS=" +
                         environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")).toUtf8());
    if (m_display)
        m_display->stop();
}

QImage X11DesktopSession::screenshot() const
{
    static int taken = 0;
    const QString path = m_root->path() + QStringLiteral("/shot-%1.png").arg(++taken);
    const ProcessResult r =
        runProcess(QStringLiteral("import"),
                   {QStringLiteral("-window"), QStringLiteral("root"), path}, environment(), 15000);
    if (r.code != 0)
        return {};
    return QImage(path);
}
