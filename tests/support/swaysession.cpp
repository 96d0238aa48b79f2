// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/swaysession.h"

#include "support/childenvironment.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t NobodyId = 65534;

bool asRoot()
{
    return ::geteuid() == 0;
}

bool writeText(const QString& path, const QByteArray& text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

// Polls `ready` every 50 ms until it holds or `ms` pass.
bool waitFor(const std::function<bool()>& ready, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!ready()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

void endProcess(std::unique_ptr<QProcess>& process)
{
    if (!process)
        return;
    if (process->state() != QProcess::NotRunning) {
        process->terminate();
        if (!process->waitForFinished(3000)) {
            process->kill();
            process->waitForFinished(3000);
        }
    }
    process.reset();
}

QString lastLines(const QString& path, int count)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    return lines.mid(std::max(0, int(lines.size()) - count)).join(u'\n');
}

void collectAppIds(const QJsonObject& node, QStringList& out)
{
    const QString appId = node.value(QStringLiteral("app_id")).toString();
    if (!appId.isEmpty())
        out.append(appId);
    for (const char* key : {"nodes", "floating_nodes"}) {
        for (const QJsonValue& child : node.value(QLatin1String(key)).toArray())
            collectAppIds(child.toObject(), out);
    }
}

} // namespace

SwaySession::SwaySession(QList<Output> outputs) : m_outputs(std::move(outputs)) {}

SwaySession::~SwaySession()
{
    stop();
}

bool SwaySession::fail(QString* error, const QString& message)
{
    if (error)
        *error = message;
    stop();
    return false;
}

QString SwaySession::folder() const
{
    return m_root ? m_root->path() + QStringLiteral("/work") : QString();
}

void SwaySession::handOver(const QString& path) const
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

QStringList SwaySession::runAs() const
{
    if (!asRoot())
        return {};
    return {QStandardPaths::findExecutable(QStringLiteral("setpriv")),
            QStringLiteral("--reuid=%1").arg(NobodyId), QStringLiteral("--regid=%1").arg(NobodyId),
            QStringLiteral("--clear-groups")};
}

QProcessEnvironment SwaySession::environment() const
{
    if (!m_root)
        return {};
    QProcessEnvironment env = childEnvironment(m_root->path() + QStringLiteral("/user"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + m_root->path() + QStringLiteral("/bus/socket"));
    env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("sway"));
    env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    if (!m_waylandDisplay.isEmpty())
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), m_waylandDisplay);
    if (!m_swaySocket.isEmpty())
        env.insert(QStringLiteral("SWAYSOCK"), m_swaySocket);
    env.remove(QStringLiteral("PARVELA_WALLPAPER_BACKEND"));
    return env;
}

std::unique_ptr<QProcess> SwaySession::startInSession(const QString& program,
                                                      const QStringList& arguments,
                                                      const QString& logName) const
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = environment();
    if (program.endsWith(QStringLiteral("sway"))) {
        env.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
        env.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
        env.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
        env.insert(QStringLiteral("WLR_HEADLESS_OUTPUTS"), QString::number(m_outputs.size()));
    }
    process->setProcessEnvironment(env);
    process->setStandardOutputFile(m_root->path() + QStringLiteral("/logs/") + logName);
    process->setProcessChannelMode(QProcess::MergedChannels);
    QStringList command = runAs();
    command << program << arguments;
    process->start(command.takeFirst(), command);
    if (!process->waitForStarted(10000))
        return {};
    return process;
}

bool SwaySession::start(QString* error)
{
    for (const char* tool : {"sway", "waybar", "grim", "dbus-daemon", "gdbus", "swaymsg"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            return fail(error,
                        QStringLiteral("%1 is not installed (scripts/install-deps brings it)")
                            .arg(QLatin1String(tool)));
    }
    if (asRoot() && runAs().first().isEmpty())
        return fail(error, QStringLiteral("setpriv is not installed"));

    m_root = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/sway-XXXXXX"));
    if (!m_root->isValid())
        return fail(error, QStringLiteral("no temporary folder: ") + m_root->errorString());
    const QString root = m_root->path();
    ::chmod(QFile::encodeName(root).constData(), 0755);
    for (const char* sub : {"bus", "work", "shots", "logs", "config"})
        QDir(root).mkdir(QLatin1String(sub));
    environment(); // makes the home and XDG folders of "user"
    for (const char* sub : {"bus", "work", "shots", "user"})
        handOver(root + u'/' + QLatin1String(sub));

    QByteArray config;
    for (const Output& o : m_outputs) {
        config += QStringLiteral("output %1 mode %2x%3 position %4 %5\n")
                      .arg(o.name)
                      .arg(o.size.width())
                      .arg(o.size.height())
                      .arg(o.position.x())
                      .arg(o.position.y())
                      .toUtf8();
    }
    const QString swayConfig = root + QStringLiteral("/config/sway");
    const QString barConfig = root + QStringLiteral("/config/waybar.json");
    const QString barStyle = root + QStringLiteral("/config/waybar.css");
    if (!writeText(swayConfig, config) ||
        !writeText(barConfig, R"({"layer": "top", "position": "top", "height": 24,)"
                              R"( "modules-right": ["tray"], "tray": {"spacing": 4}})") ||
        !writeText(barStyle, "* { font-size: 12px; }\n"))
        return fail(error, QStringLiteral("cannot write the session's configuration"));

    const QString busSocket = root + QStringLiteral("/bus/socket");
    m_bus = startInSession(QStringLiteral("dbus-daemon"),
                           {QStringLiteral("--session"), QStringLiteral("--nofork"),
                            QStringLiteral("--address=unix:path=") + busSocket},
                           QStringLiteral("bus.log"));
    if (!m_bus || !waitFor([&] { return QFileInfo::exists(busSocket); }, 10000))
        return fail(error, QStringLiteral("the session bus did not start: ") +
                               lastLines(root + QStringLiteral("/logs/bus.log"), 5));

    m_sway = startInSession(QStringLiteral("sway"), {QStringLiteral("-c"), swayConfig},
                            QStringLiteral("sway.log"));
    const QString runtime = environment().value(QStringLiteral("XDG_RUNTIME_DIR"));
    const bool up =
        m_sway && waitFor(
                      [&] {
                          if (m_sway->state() == QProcess::NotRunning)
                              return true;
                          const QDir dir(runtime);
                          const QStringList ipc =
                              dir.entryList({QStringLiteral("sway-ipc.*.sock")}, QDir::System);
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
        return fail(error, QStringLiteral("sway did not start: ") +
                               lastLines(root + QStringLiteral("/logs/sway.log"), 8));

    m_bar = startInSession(QStringLiteral("waybar"),
                           {QStringLiteral("-c"), barConfig, QStringLiteral("-s"), barStyle},
                           QStringLiteral("waybar.log"));
    const bool hosted =
        m_bar &&
        waitFor(
            [&] {
                const ProcessResult r =
                    run(QStringLiteral("gdbus"),
                        {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("-d"),
                         QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("-o"),
                         QStringLiteral("/StatusNotifierWatcher"), QStringLiteral("-m"),
                         QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                         QStringLiteral("org.kde.StatusNotifierWatcher"),
                         QStringLiteral("IsStatusNotifierHostRegistered")},
                        5000);
                return r.code == 0 && r.out.contains(u"true");
            },
            15000);
    if (!hosted)
        return fail(error, QStringLiteral("waybar did not become the tray's host: ") +
                               lastLines(root + QStringLiteral("/logs/waybar.log"), 8));
    return true;
}

void SwaySession::stop()
{
    endProcess(m_bar);
    endProcess(m_sway);
    endProcess(m_bus);
    m_swaySocket.clear();
    m_waylandDisplay.clear();
}

ProcessResult SwaySession::run(const QString& program, const QStringList& arguments,
                               int timeoutMs) const
{
    QStringList command = runAs();
    command << program << arguments;
    const QString first = command.takeFirst();
    return runProcess(first, command, environment(), timeoutMs);
}

QImage SwaySession::screenshot(const QString& output) const
{
    static int taken = 0;
    const QString path =
        m_root->path() + QStringLiteral("/shots/%1-%2.png").arg(output).arg(++taken);
    const ProcessResult r =
        run(QStringLiteral("grim"), {QStringLiteral("-o"), output, path}, 15000);
    if (r.code != 0)
        return {};
    return QImage(path);
}

QStringList SwaySession::trayItems() const
{
    const ProcessResult r =
        run(QStringLiteral("gdbus"),
            {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("-d"),
             QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("-o"),
             QStringLiteral("/StatusNotifierWatcher"), QStringLiteral("-m"),
             QStringLiteral("org.freedesktop.DBus.Properties.Get"),
             QStringLiteral("org.kde.StatusNotifierWatcher"),
             QStringLiteral("RegisteredStatusNotifierItems")},
            5000);
    QStringList items;
    auto it = QRegularExpression(QStringLiteral("'([^']+)'")).globalMatch(r.out);
    while (it.hasNext())
        items.append(it.next().captured(1));
    return items;
}

QStringList SwaySession::windows() const
{
    const ProcessResult r =
        run(QStringLiteral("swaymsg"), {QStringLiteral("-t"), QStringLiteral("get_tree")}, 5000);
    QStringList out;
    collectAppIds(QJsonDocument::fromJson(r.out.toUtf8()).object(), out);
    return out;
}
