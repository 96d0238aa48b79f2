// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/waylandsession.h"

#include "support/childenvironment.h"
#include "support/testfiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Used as both user and group id for everything the session runs when the test is root, and as the
// owner handOver gives.
constexpr uid_t NobodyId = 65534;

bool asRoot()
{
    return ::geteuid() == 0;
}

// Unlike writeFile, no parent folders are made; the callers write into config, which start creates
// first.
bool writeText(const QString& path, const QByteArray& text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

} // namespace

WaylandSession::WaylandSession(Compositor compositor, QList<Output> outputs)
    : m_compositor(compositor), m_outputs(std::move(outputs))
{
}

WaylandSession::~WaylandSession()
{
    stop();
}

bool WaylandSession::fail(QString* error, const QString& message)
{
    if (error)
        *error = message;
    stop();
    return false;
}

QString WaylandSession::folder() const
{
    return m_root ? m_root->path() + QStringLiteral("/work") : QString();
}

// Outside root this does nothing, because the session then runs as the test's own user. The path
// is changed first; for a folder, every entry below it follows. lchown changes a link itself, not
// its target. The first failure stops the walk, and later entries are left as they were.
void WaylandSession::handOver(const QString& path) const
{
    if (!asRoot())
        return;
    if (::chown(QFile::encodeName(path).constData(), NobodyId, NobodyId) != 0)
        return;
    if (!QFileInfo(path).isDir())
        return;
    QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QByteArray name = QFile::encodeName(it.next());
        if (::lchown(name.constData(), NobodyId, NobodyId) != 0)
            return;
    }
}

QStringList WaylandSession::runAs() const
{
    if (!asRoot())
        return {};
    // findExecutable returns an empty string when setpriv is missing; start checks this first
    // element for that case.
    return {QStandardPaths::findExecutable(QStringLiteral("setpriv")),
            QStringLiteral("--reuid=%1").arg(NobodyId), QStringLiteral("--regid=%1").arg(NobodyId),
            QStringLiteral("--clear-groups")};
}

QProcessEnvironment WaylandSession::environment() const
{
    // Before start has made the root folder, there is no session to describe, so the result is
    // empty.
    if (!m_root)
        return {};
    // The session's home and XDG folders live under root/user; start calls this once just to have
    // them made.
    QProcessEnvironment env = childEnvironment(m_root->path() + QStringLiteral("/user"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + m_root->path() + QStringLiteral("/bus/session"));
    env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), m_compositor == Compositor::Gnome
                                                          ? QStringLiteral("GNOME")
                                                          : QStringLiteral("sway"));
    env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    // The display and the sway socket are only known after the compositor is up. Until then, and
    // after stop clears them, they are left out.
    if (!m_waylandDisplay.isEmpty())
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), m_waylandDisplay);
    if (!m_swaySocket.isEmpty())
        env.insert(QStringLiteral("SWAYSOCK"), m_swaySocket);
    // Removed after every insert, so no value of it reaches a program inside the session.
    env.remove(QStringLiteral("PARVELA_WALLPAPER_BACKEND"));
    return env;
}

std::unique_ptr<QProcess> WaylandSession::startInSession(const QString& program,
                                                         const QStringList& arguments,
                                                         const QString& logName) const
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = environment();
    // Only sway gets the wlroots settings: a headless backend, no input devices and software
    // rendering. The output count makes one headless output per entry; with two entries, sway
    // creates HEADLESS-1 and HEADLESS-2, the names its configuration refers to.
    if (program == u"sway") {
        env.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
        env.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
        env.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
        env.insert(QStringLiteral("WLR_HEADLESS_OUTPUTS"), QString::number(m_outputs.size()));
    }
    // GNOME Shell asks the system bus for logind and the like; a bus of the
    // session's own stands in for it (and answers that nothing is there).
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + m_root->path() + QStringLiteral("/bus/system"));
    process->setProcessEnvironment(env);
    // Each program writes stdout and stderr together to its own file in logs. start reads the end
    // of that file when it reports a failure.
    process->setStandardOutputFile(m_root->path() + QStringLiteral("/logs/") + logName);
    process->setProcessChannelMode(QProcess::MergedChannels);
    // As root, the command begins with setpriv and its options, and the program becomes an
    // argument. Otherwise the first element is the program itself.
    QStringList command = runAs();
    command << program << arguments;
    process->start(command.takeFirst(), command);
    // A null pointer is how start notices that a program did not launch within 10 seconds.
    if (!process->waitForStarted(10000))
        return {};
    return process;
}

namespace {

// Builds gdbus arguments that read one property through org.freedesktop.DBus.Properties.Get on the
// session bus.
QStringList gdbusGet(const QString& service, const QString& path, const QString& interface,
                     const QString& property)
{
    return {QStringLiteral("call"),
            QStringLiteral("--session"),
            QStringLiteral("-d"),
            service,
            QStringLiteral("-o"),
            path,
            QStringLiteral("-m"),
            QStringLiteral("org.freedesktop.DBus.Properties.Get"),
            interface,
            property};
}

QStringList watcherGet(const QString& property)
{
    return gdbusGet(QStringLiteral("org.kde.StatusNotifierWatcher"),
                    QStringLiteral("/StatusNotifierWatcher"),
                    QStringLiteral("org.kde.StatusNotifierWatcher"), property);
}

} // namespace

bool WaylandSession::start(QString* error)
{
    const bool gnome = m_compositor == Compositor::Gnome;
    const QStringList tools =
        gnome ? QStringList{QStringLiteral("gnome-shell"), QStringLiteral("gnome-screenshot"),
                            QStringLiteral("gsettings")}
              : QStringList{QStringLiteral("sway"), QStringLiteral("waybar"),
                            QStringLiteral("grim"), QStringLiteral("swaymsg")};
    for (const QString& tool :
         tools + QStringList{QStringLiteral("dbus-daemon"), QStringLiteral("gdbus")}) {
        // Every tool is checked before anything starts, so a missing tool fails at once with its
        // name.
        if (QStandardPaths::findExecutable(tool).isEmpty())
            return fail(error, tool + QStringLiteral(" is not installed (scripts/install-deps "
                                                     "brings it)"));
    }
    // As root, every command goes through setpriv, so its absence fails here before any folder is
    // made.
    if (asRoot() && runAs().first().isEmpty())
        return fail(error, QStringLiteral("setpriv is not installed"));

    m_root = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/wayland-XXXXXX"));
    if (!m_root->isValid())
        return fail(error, QStringLiteral("no temporary folder: ") + m_root->errorString());
    const QString root = m_root->path();
    ::chmod(QFile::encodeName(root).constData(), 0755);
    for (const char* sub : {"bus", "work", "shots", "logs", "config"})
        QDir(root).mkdir(QLatin1String(sub));
    environment(); // makes the home and XDG folders of "user"
    // logs and config are not handed over, so programs in the session can read them but not write
    // them.
    for (const char* sub : {"bus", "work", "shots", "user"})
        handOver(root + u'/' + QLatin1String(sub));

    // The buses first: the compositor and the shell's settings need them.
    for (const char* bus : {"session", "system"}) {
        const QString socket = root + QStringLiteral("/bus/") + QLatin1String(bus);
        // Both sockets come from dbus-daemon with its session configuration; only the socket path
        // differs.
        auto process = startInSession(QStringLiteral("dbus-daemon"),
                                      {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                       QStringLiteral("--address=unix:path=") + socket},
                                      QLatin1String(bus) + QStringLiteral("-bus.log"));
        // The socket file appearing is the sign that the daemon accepts connections. The log's
        // last five lines become the error.
        if (!process || !waitUntil([&] { return QFileInfo::exists(socket); }, 10000))
            return fail(
                error,
                QStringLiteral("the %1 bus did not start: ").arg(QLatin1String(bus)) +
                    logTail(root + QStringLiteral("/logs/%1-bus.log").arg(QLatin1String(bus)), 5));
        (qstrcmp(bus, "session") == 0 ? m_bus : m_systemBus) = std::move(process);
    }

    // The sway sockets appear in this runtime folder; it comes from the same environment every
    // program gets.
    const QString runtime = environment().value(QStringLiteral("XDG_RUNTIME_DIR"));
    const QString log = root + QStringLiteral("/logs/compositor.log");
    if (gnome) {
        // The tray's host is an extension, on before the shell starts.
        const ProcessResult enabled = run(QStringLiteral("gsettings"),
                                          {QStringLiteral("set"), QStringLiteral("org.gnome.shell"),
                                           QStringLiteral("enabled-extensions"),
                                           QStringLiteral("['ubuntu-appindicators@ubuntu.com']")});
        // gsettings talks to the session bus, which is why the buses start before this step.
        if (enabled.code != 0)
            return fail(error,
                        QStringLiteral("cannot enable the AppIndicator extension: ") + enabled.err);
        m_waylandDisplay = QStringLiteral("wayland-gnome");
        QStringList arguments = {QStringLiteral("--headless"), QStringLiteral("--wayland"),
                                 QStringLiteral("--no-x11"),
                                 QStringLiteral("--wayland-display=") + m_waylandDisplay};
        // Only the sizes are passed; the outputs' names and positions are not used on this path.
        for (const Output& o : m_outputs)
            arguments << QStringLiteral("--virtual-monitor")
                      << QStringLiteral("%1x%2").arg(o.size.width()).arg(o.size.height());
        m_compositorProcess = startInSession(QStringLiteral("gnome-shell"), arguments,
                                             QStringLiteral("compositor.log"));
        const QStringList overview =
            gdbusGet(QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
                     QStringLiteral("org.gnome.Shell"), QStringLiteral("OverviewActive"));
        // The wait ends early if the shell exits. The state is checked again afterwards, so an
        // exit counts as failure instead of success.
        const bool up = m_compositorProcess &&
                        waitUntil(
                            [&] {
                                return m_compositorProcess->state() == QProcess::NotRunning ||
                                       run(QStringLiteral("gdbus"), overview, 5000).code == 0;
                            },
                            30000) &&
                        m_compositorProcess->state() != QProcess::NotRunning;
        if (!up)
            return fail(error, QStringLiteral("GNOME Shell did not start: ") + logTail(log, 8));
    } else {
        QByteArray config;
        for (const Output& o : m_outputs) {
            // One line per output, for example "output HEADLESS-1 mode 1920x1080 position 0 0".
            config += QStringLiteral("output %1 mode %2x%3 position %4 %5\n")
                          .arg(o.name)
                          .arg(o.size.width())
                          .arg(o.size.height())
                          .arg(o.position.x())
                          .arg(o.position.y())
                          .toUtf8();
        }
        const QString swayConfig = root + QStringLiteral("/config/sway");
        if (!writeText(swayConfig, config))
            return fail(error, QStringLiteral("cannot write the compositor's configuration"));
        m_compositorProcess =
            startInSession(QStringLiteral("sway"), {QStringLiteral("-c"), swayConfig},
                           QStringLiteral("compositor.log"));
        const bool up = m_compositorProcess &&
                        waitUntil(
                            [&] {
                                // An exited sway ends the wait as well; the m_swaySocket check
                                // below tells that case apart from success.
                                if (m_compositorProcess->state() == QProcess::NotRunning)
                                    return true;
                                const QDir dir(runtime);
                                // QDir::System is needed because sockets are not regular files.
                                // "wayland-?" matches a one-character suffix such as wayland-1.
                                const QStringList ipc = dir.entryList(
                                    {QStringLiteral("sway-ipc.*.sock")}, QDir::System);
                                const QStringList display =
                                    dir.entryList({QStringLiteral("wayland-?")}, QDir::System);
                                if (ipc.isEmpty() || display.isEmpty())
                                    return false;
                                m_swaySocket = dir.filePath(ipc.first());
                                m_waylandDisplay = display.first();
                                return true;
                            },
                            15000);
        if (!up || m_swaySocket.isEmpty())
            return fail(error, QStringLiteral("sway did not start: ") + logTail(log, 8));

        const QString barConfig = root + QStringLiteral("/config/waybar.json");
        const QString barStyle = root + QStringLiteral("/config/waybar.css");
        // The bar holds only the tray module, which is what registers as the StatusNotifierItem
        // host.
        if (!writeText(barConfig, R"({"layer": "top", "position": "top", "height": 24,)"
                                  R"( "modules-right": ["tray"], "tray": {"spacing": 4}})") ||
            !writeText(barStyle, "* { font-size: 12px; }\n"))
            return fail(error, QStringLiteral("cannot write the bar's configuration"));
        m_bar = startInSession(QStringLiteral("waybar"),
                               {QStringLiteral("-c"), barConfig, QStringLiteral("-s"), barStyle},
                               QStringLiteral("waybar.log"));
    }

    // This wait also covers a bar that failed to launch: no host ever registers, and the failure
    // reports waybar's log.
    const bool hosted = waitUntil(
        [&] {
            const ProcessResult r =
                run(QStringLiteral("gdbus"),
                    watcherGet(QStringLiteral("IsStatusNotifierHostRegistered")), 5000);
            return r.code == 0 && r.out.contains(u"true");
        },
        20000);
    if (!hosted)
        return fail(error, QStringLiteral("no tray host registered: ") +
                               logTail(root + (gnome ? QStringLiteral("/logs/compositor.log")
                                                     : QStringLiteral("/logs/waybar.log")),
                                       8));
    if (gnome) {
        // The shell starts in its overview, which hides the wallpaper; it
        // may not take the first request while it is still settling.
        const QStringList close = {QStringLiteral("call"),
                                   QStringLiteral("--session"),
                                   QStringLiteral("-d"),
                                   QStringLiteral("org.gnome.Shell"),
                                   QStringLiteral("-o"),
                                   QStringLiteral("/org/gnome/Shell"),
                                   QStringLiteral("-m"),
                                   QStringLiteral("org.freedesktop.DBus.Properties.Set"),
                                   QStringLiteral("org.gnome.Shell"),
                                   QStringLiteral("OverviewActive"),
                                   QStringLiteral("<false>")};
        const QStringList overview =
            gdbusGet(QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
                     QStringLiteral("org.gnome.Shell"), QStringLiteral("OverviewActive"));
        // Each round asks the shell to close the overview, waits 300 ms, then reads the property
        // back. Repeating this covers a shell that ignores early requests.
        const bool closed = waitUntil(
            [&] {
                run(QStringLiteral("gdbus"), close, 5000);
                QThread::msleep(300);
                return run(QStringLiteral("gdbus"), overview, 5000).out.contains(u"false");
            },
            20000);
        if (!closed)
            return fail(error, QStringLiteral("GNOME Shell's overview did not close"));
    }
    return true;
}

void WaylandSession::stop()
{
    // Processes end in the reverse of their start order, so the bar and the compositor go before
    // the buses they use.
    endProcess(m_bar);
    endProcess(m_compositorProcess);
    endProcess(m_systemBus);
    endProcess(m_bus);
    // Cleared so that environment() no longer names a display or socket that is gone.
    m_swaySocket.clear();
    m_waylandDisplay.clear();
}

ProcessResult WaylandSession::run(const QString& program, const QStringList& arguments,
                                  int timeoutMs) const
{
    QStringList command = runAs();
    command << program << arguments;
    const QString first = command.takeFirst();
    // The environment is rebuilt on each call, so it always carries the current display and
    // socket.
    return runProcess(first, command, environment(), timeoutMs);
}

QImage WaylandSession::screenshot(const QString& output) const
{
    // The counter is shared by every session in the process, so file names do not repeat, for
    // example HEADLESS-1-1.png and then HEADLESS-1-2.png.
    static int taken = 0;
    const QString path =
        m_root->path() + QStringLiteral("/shots/%1-%2.png").arg(output).arg(++taken);
    const ProcessResult r =
        m_compositor == Compositor::Gnome
            ? run(QStringLiteral("gnome-screenshot"), {QStringLiteral("-f"), path}, 15000)
            : run(QStringLiteral("grim"), {QStringLiteral("-o"), output, path}, 15000);
    // A failed capture returns a null image without reading the file. A file QImage cannot read
    // also gives a null image.
    if (r.code != 0)
        return {};
    return QImage(path);
}

QStringList WaylandSession::trayItems() const
{
    const ProcessResult r = run(QStringLiteral("gdbus"),
                                watcherGet(QStringLiteral("RegisteredStatusNotifierItems")), 5000);
    QStringList items;
    // Each single-quoted string in gdbus's output is one name, so a reply like (<['a', 'b']>,)
    // gives a and b. Output with no quotes gives an empty list.
    auto it = QRegularExpression(QStringLiteral("'([^']+)'")).globalMatch(r.out);
    while (it.hasNext())
        items.append(it.next().captured(1));
    return items;
}
