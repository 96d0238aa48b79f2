// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/creator/renamer.h"

#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int fallbackNameMax = 255;

QString quoted(const QString& name)
{
    return u'"' + name + u'"';
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool isBadFileName(const QString& name)
{
    return name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
           name.contains(u'/') || name.contains(QChar(0));
}

// The longest file name the folder's file system takes, in bytes.
int nameMaxOf(const QString& folder)
{
    const long max = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    return max > 0 ? int(max) : fallbackNameMax;
}

// 0 when something (a file, folder or link, dangling or not) bears the name,
// else the errno of the look-up (ENOENT: nothing there).
int lookUp(int dirFd, const QByteArray& name)
{
    struct stat st;
    return ::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

// Renames inside one folder without ever replacing what bears the new name.
// Returns 0 or the errno of the failure (EEXIST when the name is taken).
int renameNoReplace(int dirFd, const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(dirFd, from.constData(), dirFd, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return errno;

    // File systems that do not know the flag: a hard link never replaces
    // either. linkat without flags links a symbolic link itself.
    if (::linkat(dirFd, from.constData(), dirFd, to.constData(), 0) == 0) {
        if (::unlinkat(dirFd, from.constData(), 0) == 0)
            return 0;
        const int error = errno;
        ::unlinkat(dirFd, to.constData(), 0);
        return error;
    }
    if (errno != EPERM && errno != ENOSYS && errno != EOPNOTSUPP)
        return errno;

    // Neither (some network and FUSE mounts): look right before renaming.
    // The names handed here were checked free just before, and temporary
    // names are random, so only a file made in that instant could be hit.
    const int there = lookUp(dirFd, to);
    if (there == 0)
        return EEXIST;
    if (there != ENOENT)
        return there;
    return ::renameat(dirFd, from.constData(), dirFd, to.constData()) == 0 ? 0 : errno;
}

QString temporaryName(quint64 token, int n)
{
    return QStringLiteral(".tessorin-rename-") + QString::number(token, 16) + u'-' +
           QString::number(n);
}

// Where one changing file is while the work goes on.
enum class Place
{
    Old,
    Temporary,
    New
};

struct Move
{
    const RenameStep* step;
    QString temporary;
    Place place = Place::Old;
};

class DirHandle
{
public:
    explicit DirHandle(const QString& folder)
        : m_fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
    }
    ~DirHandle()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    DirHandle(const DirHandle&) = delete;
    DirHandle& operator=(const DirHandle&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// Moves every file back to its old name, in reverse: first out of the new
// names (which may be the old names of other files), then out of the
// temporary ones. Returns what could not be put back.
QStringList putBack(int dirFd, QList<Move>& moves)
{
    for (auto it = moves.rbegin(); it != moves.rend(); ++it) {
        if (it->place == Place::New && renameNoReplace(dirFd, QFile::encodeName(it->step->to),
                                                       QFile::encodeName(it->temporary)) == 0)
            it->place = Place::Temporary;
    }
    QStringList stuck;
    for (auto it = moves.rbegin(); it != moves.rend(); ++it) {
        if (it->place == Place::Temporary) {
            const int error = renameNoReplace(dirFd, QFile::encodeName(it->temporary),
                                              QFile::encodeName(it->step->from));
            if (error == 0) {
                it->place = Place::Old;
                continue;
            }
            stuck.prepend(quoted(it->temporary) + QStringLiteral(" (was ") +
                          quoted(it->step->from) + QStringLiteral("): ") + systemError(error));
        } else if (it->place == Place::New) {
            stuck.prepend(quoted(it->step->to) + QStringLiteral(" (was ") + quoted(it->step->from) +
                          u')');
        }
    }
    return stuck;
}

QString failureReport(const QString& what, const QStringList& stuck)
{
    if (stuck.isEmpty())
        return what + QStringLiteral("; every file has its old name again.");
    return what + QStringLiteral("; these files could not be given back their old names: ") +
           stuck.join(QStringLiteral("; "));
}

} // namespace

QString renamedName(const QString& prefix, int index, const QString& oldName)
{
    // Four characters, not four UTF-16 units: a character outside the basic
    // plane must not be cut in half.
    qsizetype start = oldName.size();
    for (int taken = 0; taken < 4 && start > 0; ++taken) {
        --start;
        if (start > 0 && oldName.at(start).isLowSurrogate() &&
            oldName.at(start - 1).isHighSurrogate())
            --start;
    }
    return prefix + QStringLiteral("%1").arg(index, 4, 10, QLatin1Char('0')) + oldName.mid(start);
}

RenamePlan planRename(const QString& folder, const QStringList& names, const QString& prefix)
{
    RenamePlan plan;
    plan.folder = folder;
    if (!plan.folder.endsWith(u'/'))
        plan.folder += u'/';
    if (folder.isEmpty()) {
        plan.error = QStringLiteral("no folder chosen");
        return plan;
    }
    if (prefix.contains(u'/') || prefix.contains(QChar(0))) {
        plan.error =
            QStringLiteral("the prefix ") + quoted(prefix) +
            QStringLiteral(" cannot be part of a file name (it holds \"/\" or a null character)");
        return plan;
    }

    DirHandle dir(plan.folder);
    if (dir.fd() < 0) {
        plan.error = QStringLiteral("cannot open the folder ") + quoted(plan.folder) +
                     QStringLiteral(": ") + systemError(errno);
        return plan;
    }
    const int nameMax = nameMaxOf(plan.folder);

    const QSet<QString> listed(names.cbegin(), names.cend());
    QHash<QString, QString> sourceOfTarget;
    QSet<QString> seen;
    for (int i = 0; i < names.size(); ++i) {
        const QString& from = names.at(i);
        if (isBadFileName(from)) {
            plan.error = quoted(from) + QStringLiteral(" is not a file name");
            return plan;
        }
        if (seen.contains(from)) {
            plan.error = quoted(from) + QStringLiteral(" is listed twice");
            return plan;
        }
        seen.insert(from);
        const int there = lookUp(dir.fd(), QFile::encodeName(from));
        if (there != 0) {
            plan.error = quoted(from) + QStringLiteral(" cannot be found in the folder: ") +
                         systemError(there);
            return plan;
        }

        const QString to = renamedName(prefix, i, from);
        if (isBadFileName(to)) {
            plan.error = QStringLiteral("the new name of ") + quoted(from) +
                         QStringLiteral(" would be ") + quoted(to) +
                         QStringLiteral(", which is not a file name");
            return plan;
        }
        const qsizetype bytes = QFile::encodeName(to).size();
        if (bytes > nameMax) {
            plan.error = QStringLiteral("the new name of ") + quoted(from) +
                         QStringLiteral(" would be too long: ") + quoted(to) +
                         QStringLiteral(" (%1 bytes, at most %2)").arg(bytes).arg(nameMax);
            return plan;
        }
        const auto other = sourceOfTarget.constFind(to);
        if (other != sourceOfTarget.cend()) {
            plan.error = quoted(other.value()) + QStringLiteral(" and ") + quoted(from) +
                         QStringLiteral(" would both be named ") + quoted(to);
            return plan;
        }
        sourceOfTarget.insert(to, from);
        // A name held by a listed file is freed in the first phase; anything
        // else bearing it would be overwritten or block the work halfway.
        if (to != from && !listed.contains(to)) {
            const int taken = lookUp(dir.fd(), QFile::encodeName(to));
            if (taken == 0) {
                plan.error = quoted(to) +
                             QStringLiteral(" already exists in the folder and is not one of the "
                                            "files to rename (new name of ") +
                             quoted(from) + u')';
                return plan;
            }
            if (taken != ENOENT) {
                plan.error = QStringLiteral("cannot check the name ") + quoted(to) +
                             QStringLiteral(": ") + systemError(taken);
                return plan;
            }
        }
        plan.steps.append({from, to});
    }
    return plan;
}

RenameResult applyRename(const RenamePlan& plan)
{
    RenameResult result;
    if (!plan.error.isEmpty()) {
        result.error = plan.error;
        return result;
    }

    QList<Move> moves;
    for (const RenameStep& step : plan.steps) {
        if (step.from != step.to)
            moves.append(Move{&step, {}});
    }
    if (moves.isEmpty()) {
        result.ok = true;
        return result;
    }

    DirHandle dir(plan.folder);
    if (dir.fd() < 0) {
        result.error = QStringLiteral("cannot open the folder ") + quoted(plan.folder) +
                       QStringLiteral(": ") + systemError(errno);
        return result;
    }

    // First phase: every changing file out of the way, under a name no one
    // else uses, so that the second phase finds every new name free.
    quint64 token = QRandomGenerator::global()->generate64();
    for (int n = 0; n < moves.size(); ++n) {
        Move& move = moves[n];
        int error = EEXIST;
        for (int attempt = 0; attempt < 8 && error == EEXIST; ++attempt) {
            if (attempt > 0)
                token = QRandomGenerator::global()->generate64();
            move.temporary = temporaryName(token, n);
            error = renameNoReplace(dir.fd(), QFile::encodeName(move.step->from),
                                    QFile::encodeName(move.temporary));
        }
        if (error != 0) {
            const QString what = QStringLiteral("could not rename ") + quoted(move.step->from) +
                                 QStringLiteral(": ") + systemError(error);
            result.error = failureReport(what, putBack(dir.fd(), moves));
            return result;
        }
        move.place = Place::Temporary;
    }

    for (Move& move : moves) {
        const int error = renameNoReplace(dir.fd(), QFile::encodeName(move.temporary),
                                          QFile::encodeName(move.step->to));
        if (error != 0) {
            const QString what = QStringLiteral("could not rename ") + quoted(move.step->from) +
                                 QStringLiteral(" to ") + quoted(move.step->to) +
                                 QStringLiteral(": ") + systemError(error);
            result.error = failureReport(what, putBack(dir.fd(), moves));
            return result;
        }
        move.place = Place::New;
    }

    result.ok = true;
    result.renamed = int(moves.size());
    return result;
}
