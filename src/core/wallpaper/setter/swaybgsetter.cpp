// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/wallpaper/setter/swaybgsetter.h"

#include "core/logging.h"
#include "core/util/atomicfile.h"
#include "core/wallpaper/setter/outputparts.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <sys/types.h>

namespace {

QString logFilePath(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("swaybg.log"));
}

// Whether `pid` is a process that has not ended. A detached process is
// nobody's child here: once ended it is a zombie until its new parent reaps
// it, and a zombie draws nothing.
bool isAlive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // "pid (name) S ...": the name may hold blanks and brackets.
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && close + 2 < line.size() && line.at(close + 2) != 'Z' &&
           line.at(close + 2) != 'X';
}

qint64 readPid(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    bool ok = false;
    const qint64 pid = file.read(32).trimmed().toLongLong(&ok);
    return ok && pid > 1 ? pid : 0;
}

QString shownCommand(const QString& program, const QStringList& arguments)
{
    return (QStringList{program} + arguments).join(u' ');
}

} // namespace

SwaybgSetter::SwaybgSetter(WallpaperSetterOptions options, Program program)
    : WallpaperSetter(std::move(options)), m_program(std::move(program))
{
}

SwaybgSetter::~SwaybgSetter() = default;

QString SwaybgSetter::pidFilePath(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("swaybg.pid"));
}

bool SwaybgSetter::isOurs(qint64 pid, const QString& program, const QString& folder)
{
    if (pid <= 1 || !isAlive(pid))
        return false;
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> words = file.readAll().split('\0');
    const QString name = QFileInfo(program).fileName();
    // The program is the first word, or the second when a script runs it
    // through its interpreter.
    qsizetype first = -1;
    for (qsizetype i = 0; i < std::min<qsizetype>(2, words.size()); ++i) {
        if (QFileInfo(QString::fromLocal8Bit(words[i])).fileName() == name) {
            first = i;
            break;
        }
    }
    if (first < 0)
        return false;
    const QString inFolder = QDir(folder).absolutePath() + u'/';
    for (qsizetype i = first + 1; i + 1 < words.size(); ++i) {
        if (words[i] == "-i" && QString::fromLocal8Bit(words[i + 1]).startsWith(inFolder))
            return true;
    }
    return false;
}

bool SwaybgSetter::replaceRunning(const QString& folder, const QStringList& arguments,
                                  QString* error)
{
    const QString pidFile = pidFilePath(folder);
    const qint64 previous = readPid(pidFile);

    QProcess process;
    process.setProgram(m_program.path);
    process.setArguments(arguments);
    // It outlives us: it must hold no folder of ours and no terminal.
    process.setWorkingDirectory(QDir::rootPath());
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(logFilePath(folder));
    qint64 pid = 0;
    if (!process.startDetached(&pid) || pid <= 0)
        return fail(error, QStringLiteral("`%1` could not be started (%2): install swaybg")
                               .arg(m_program.path, process.errorString()));

    // swaybg says when it cannot load a file and then goes on drawing nothing
    // (or ends, as other versions do): either way the previous one stays.
    const auto saidFailure = [&] {
        QFile log(logFilePath(folder));
        return log.open(QIODevice::ReadOnly) && log.read(65536).contains("Failed to load");
    };
    const QDeadlineTimer settled(m_program.settleMs);
    bool failed = false;
    while (!settled.hasExpired() && !failed) {
        failed = !isAlive(pid) || saidFailure();
        if (!failed)
            QThread::msleep(20);
    }
    failed = failed || !isAlive(pid) || saidFailure();
    if (failed) {
        if (isAlive(pid))
            ::kill(pid_t(pid), SIGTERM);
        QFile log(logFilePath(folder));
        QString said;
        if (log.open(QIODevice::ReadOnly))
            said = QString::fromLocal8Bit(log.read(4096)).trimmed();
        return fail(error, QStringLiteral("`%1` failed at once%2")
                               .arg(shownCommand(m_program.path, arguments),
                                    said.isEmpty() ? QString() : QStringLiteral(": ") + said));
    }

    QString why;
    if (!writeFileAtomically(pidFile, QByteArray::number(pid) + '\n', &why))
        qCWarning(lcWallpaper) << "the next change will not find this swaybg:" << why;
    if (previous != pid && isOurs(previous, m_program.path, folder)) {
        ::kill(pid_t(previous), SIGTERM);
    } else if (previous > 0) {
        qCInfo(lcWallpaper) << "process" << previous << "of" << pidFile
                            << "is no swaybg of ours: left alone";
    }
    return true;
}

bool SwaybgSetter::wantsFreshName(bool spanned) const
{
    return !handsOutParts(spanned);
}

bool SwaybgSetter::apply(const Request& request, QString* error)
{
    const QString folder = options().copyFolder.isEmpty() ? QFileInfo(request.file).absolutePath()
                                                          : options().copyFolder;
    if (!handsOutParts(request.spanned))
        return replaceRunning(
            folder,
            {QStringLiteral("-i"), request.file, QStringLiteral("-m"), modeWord(request.style)},
            error);

    // swaybg scales what it is given to each output: a picture across the
    // screens gets each output's own part, at its own size. The names are the
    // monitors' own, which are the compositor's when Parvela runs on Wayland.
    const QList<MonitorArea>& monitors = options().monitors;
    QStringList names;
    for (const MonitorArea& m : monitors) {
        if (m.name.isEmpty() || m.name == u"*")
            return fail(error, QStringLiteral("a monitor has no name swaybg could be given"));
        names.append(m.name);
    }
    OutputParts parts;
    if (!parts.writeBeside(request.file, options().copyFolder, request.picture, monitors, names,
                           error))
        return false;
    QStringList arguments;
    for (qsizetype i = 0; i < parts.size(); ++i)
        arguments << QStringLiteral("-o") << names[i] << QStringLiteral("-i") << parts.path(i)
                  << QStringLiteral("-m") << QStringLiteral("stretch");
    if (!replaceRunning(folder, arguments, error)) {
        parts.discard();
        return false;
    }
    parts.keep();
    return true;
}
