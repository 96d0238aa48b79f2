// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/xvfbsession.h"

#include "support/childenvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

// xcb rather than Xlib: a broken connection is an error value here, where Xlib
// would end the whole test process from its I/O error handler.
#include <xcb/xcb.h>

namespace {

constexpr int kServerStartMs = 20000;
constexpr int kTrayStartMs = 20000;
constexpr int kStopMs = 5000;
constexpr int kPollMs = 20;

XvfbSession* g_primary = nullptr;

// Runs in the child between fork and exec. If the test process is killed (a
// crash, a ctest time-out) the kernel kills the child too, so no server or tray
// host outlives the test that started it.
void dieWithParent(pid_t parent)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(127);
}

QString logTail(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("(no log)");
    const qint64 keep = 2000;
    if (file.size() > keep)
        file.seek(file.size() - keep);
    const QString text = QString::fromLocal8Bit(file.readAll()).trimmed();
    return text.isEmpty() ? QStringLiteral("(empty log)") : text;
}

QString describeExit(const QProcess& process)
{
    if (process.exitStatus() == QProcess::CrashExit)
        return QStringLiteral("was killed");
    return QStringLiteral("exited with code %1").arg(process.exitCode());
}

struct XcbConnection
{
    explicit XcbConnection(const QString& display)
        : connection(xcb_connect(display.toLocal8Bit().constData(), nullptr))
    {
    }
    ~XcbConnection() { xcb_disconnect(connection); }
    XcbConnection(const XcbConnection&) = delete;
    XcbConnection& operator=(const XcbConnection&) = delete;
    bool ok() const { return xcb_connection_has_error(connection) == 0; }

    xcb_connection_t* connection;
};

xcb_atom_t internAtom(xcb_connection_t* connection, const QByteArray& name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, name.size(), name.constData()), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

bool hasSelectionOwner(xcb_connection_t* connection, xcb_atom_t selection)
{
    xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, selection), nullptr);
    const bool owned = reply && reply->owner != XCB_WINDOW_NONE;
    free(reply);
    return owned;
}

} // namespace

XvfbSession::XvfbSession(QSize screenSize) : m_screenSize(screenSize) {}

XvfbSession::~XvfbSession()
{
    stop();
    if (g_primary == this)
        g_primary = nullptr;
}

XvfbSession* XvfbSession::primary()
{
    return g_primary;
}

void XvfbSession::setPrimary(XvfbSession* session)
{
    g_primary = session;
}

bool XvfbSession::fail(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

bool XvfbSession::start(QString* error)
{
    if (isRunning())
        return true;
    stop();

    // The logs, and the home and XDG folders of every program on this display.
    m_root = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/parvela-xvfb-XXXXXX");
    if (!m_root->isValid())
        return fail(error, "cannot create a session folder: " + m_root->errorString());
    const QString log = m_root->filePath("Xvfb.log");

    const pid_t self = getpid();
    m_server = std::make_unique<QProcess>();
    m_server->setProcessEnvironment(childEnvironment(m_root->path()));
    m_server->setChildProcessModifier([self] { dieWithParent(self); });
    m_server->setStandardInputFile(QProcess::nullDevice());
    m_server->setStandardErrorFile(log);
    // -displayfd lets the server pick a free display number itself, which keeps
    // tests running in parallel from fighting over one.
    m_server->start("Xvfb",
                    {"-displayfd", "1", "-noreset", "-nolisten", "tcp", "-screen", "0",
                     QString("%1x%2x24").arg(m_screenSize.width()).arg(m_screenSize.height())});
    if (!m_server->waitForStarted(kServerStartMs)) {
        const QString why = m_server->errorString();
        stop();
        return fail(error, "cannot start Xvfb (scripts/install-deps installs it): " + why);
    }

    // The server writes the number only once it accepts connections.
    QElapsedTimer clock;
    clock.start();
    QByteArray number;
    while (!number.contains('\n')) {
        const int left = kServerStartMs - int(clock.elapsed());
        if (left <= 0 || !m_server->waitForReadyRead(left)) {
            QString why;
            if (m_server->state() == QProcess::NotRunning)
                why = "Xvfb " + describeExit(*m_server) + " before it reported its display";
            else
                why = QString("Xvfb reported no display within %1 ms").arg(kServerStartMs);
            why += ". Its log:\n" + logTail(log);
            stop();
            return fail(error, why);
        }
        number += m_server->readAllStandardOutput();
    }
    bool ok = false;
    const int n = number.trimmed().toInt(&ok);
    if (!ok) {
        stop();
        return fail(error, "Xvfb reported an unreadable display number: " + QString(number));
    }
    m_display = QString(":%1").arg(n);

    // Confirm from this side: a server that reported a number but refuses
    // clients would otherwise surface as an obscure failure in the first test.
    while (!XcbConnection(m_display).ok()) {
        if (m_server->state() == QProcess::NotRunning || clock.elapsed() > kServerStartMs) {
            const QString why =
                "display " + m_display + " does not answer. Xvfb log:\n" + logTail(log);
            stop();
            return fail(error, why);
        }
        QThread::msleep(kPollMs);
    }
    return true;
}

bool XvfbSession::startTrayHost(QString* error)
{
    if (!isRunning())
        return fail(error, "startTrayHost: the X server is not running");
    if (m_trayHost && m_trayHost->state() != QProcess::NotRunning)
        return true;

    const QString log = m_root->filePath("trayer.log");
    QProcessEnvironment env = environment();
    env.insert("NO_AT_BRIDGE", "1"); // GTK would otherwise look for an accessibility bus

    const pid_t self = getpid();
    m_trayHost = std::make_unique<QProcess>();
    m_trayHost->setProcessEnvironment(env);
    m_trayHost->setChildProcessModifier([self] { dieWithParent(self); });
    m_trayHost->setStandardInputFile(QProcess::nullDevice());
    m_trayHost->setStandardOutputFile(log);
    m_trayHost->setProcessChannelMode(QProcess::MergedChannels);
    m_trayHost->start("trayer", {"--edge", "bottom", "--align", "right", "--widthtype", "request",
                                 "--height", "32", "--SetDockType", "true"});
    if (!m_trayHost->waitForStarted(kTrayStartMs)) {
        const QString why = m_trayHost->errorString();
        endProcess(m_trayHost);
        return fail(error, "cannot start trayer (scripts/install-deps installs it): " + why);
    }

    XcbConnection x(m_display);
    const xcb_atom_t selection = x.ok() ? internAtom(x.connection, "_NET_SYSTEM_TRAY_S0") : 0;
    if (selection == XCB_ATOM_NONE) {
        endProcess(m_trayHost);
        return fail(error, "cannot talk to display " + m_display + " to watch the tray selection");
    }
    QElapsedTimer clock;
    clock.start();
    while (!hasSelectionOwner(x.connection, selection)) {
        QString why;
        if (m_trayHost->state() == QProcess::NotRunning)
            why = "trayer " + describeExit(*m_trayHost) + " before it took the tray selection";
        else if (!x.ok())
            why = "the connection to " + m_display + " broke";
        else if (clock.elapsed() > kTrayStartMs)
            why = QString("trayer did not take the tray selection within %1 ms").arg(kTrayStartMs);
        if (!why.isEmpty()) {
            endProcess(m_trayHost);
            return fail(error, why + ". Its log:\n" + logTail(log));
        }
        QThread::msleep(kPollMs);
    }
    return true;
}

void XvfbSession::endProcess(std::unique_ptr<QProcess>& process)
{
    if (!process)
        return;
    if (process->state() != QProcess::NotRunning) {
        // SIGTERM first: Xvfb then removes its lock file and socket.
        process->terminate();
        if (!process->waitForFinished(kStopMs)) {
            process->kill();
            process->waitForFinished(kStopMs);
        }
    }
    process.reset();
}

void XvfbSession::stop()
{
    // The tray host first, so that it does not die of a lost connection.
    endProcess(m_trayHost);
    endProcess(m_server);
    m_display.clear();
    m_root.reset();
}

bool XvfbSession::isRunning() const
{
    return m_server && m_server->state() == QProcess::Running && !m_display.isEmpty();
}

QString XvfbSession::display() const
{
    return m_display;
}

QString XvfbSession::runtimeDir() const
{
    return m_root ? m_root->filePath("runtime") : QString();
}

QProcessEnvironment XvfbSession::environment() const
{
    if (!m_root) {
        // Not started: an environment with nothing in it. A default-made one
        // would mean "inherit everything" to QProcess.
        QProcessEnvironment nothing;
        nothing.insert("PATH", QString());
        nothing.remove("PATH");
        return nothing;
    }
    // Built anew each time, so that it never holds a variable the test process
    // picked up since the session started.
    QProcessEnvironment env = childEnvironment(m_root->path());
    env.insert("DISPLAY", m_display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("PARVELA_WALLPAPER_BACKEND", "x11");
    return env;
}
