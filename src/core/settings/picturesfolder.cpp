// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/settings/picturesfolder.h"

#include "core/library/picturefiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <optional>

namespace {

// A "user-dirs.dirs" is a few hundred bytes; anything far larger is not one.
constexpr qint64 MaxUserDirsSize = 64 * 1024;

QString cleanFolder(const QString& path)
{
    return QDir::cleanPath(path);
}

// The value of one "NAME=value" line: quotes removed, backslash escapes
// resolved and a leading $HOME expanded. Nothing when the line is not
// NAME's or the value is neither absolute nor under $HOME.
std::optional<QString> entryValue(QStringView line, QStringView name, const QString& home)
{
    line = line.trimmed();
    if (!line.startsWith(name))
        return std::nullopt;
    line = line.sliced(name.size()).trimmed();
    if (!line.startsWith(u'='))
        return std::nullopt;
    line = line.sliced(1).trimmed();
    if (line.size() >= 2 && line.startsWith(u'"') && line.endsWith(u'"'))
        line = line.sliced(1, line.size() - 2);
    QString value;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == u'\\' && i + 1 < line.size())
            ++i;
        value.append(line[i]);
    }
    for (const QString& prefix : {QStringLiteral("${HOME}"), QStringLiteral("$HOME")}) {
        if (value == prefix || value.startsWith(prefix + u'/'))
            return home + value.sliced(prefix.size());
    }
    if (value.startsWith(u'/'))
        return value;
    return std::nullopt;
}

} // namespace

QString userPicturesFolder(const QProcessEnvironment& env)
{
    const QString home = cleanFolder(env.value(QStringLiteral("HOME")));
    if (home.isEmpty() || !home.startsWith(u'/'))
        return {};
    QString config = env.value(QStringLiteral("XDG_CONFIG_HOME"));
    // The XDG rules ignore a relative base folder.
    if (!config.startsWith(u'/'))
        config = home + QStringLiteral("/.config");

    const QString fallback = home + QStringLiteral("/Pictures");
    QFile file(config + QStringLiteral("/user-dirs.dirs"));
    if (file.size() > MaxUserDirsSize || !file.open(QIODevice::ReadOnly))
        return fallback;
    const QString text = QString::fromUtf8(file.readAll());
    std::optional<QString> found;
    for (QStringView line : QStringView(text).split(u'\n')) {
        // The last entry wins, as when the file is read by a shell.
        if (std::optional<QString> value = entryValue(line, u"XDG_PICTURES_DIR", home))
            found = value;
    }
    if (!found)
        return fallback;
    const QString folder = cleanFolder(*found);
    return folder == home ? QString() : folder;
}

bool holdsPictures(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    // Hidden entries are left out, as by the picture list's walk.
    QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (isPictureName(it.fileName()))
            return true;
    }
    return false;
}
