// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/util/datafolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>

QString prefixShareFolder(const QString& executableFolder)
{
    const QString exe = executableFolder.isEmpty() && QCoreApplication::instance()
                            ? QCoreApplication::applicationDirPath()
                            : executableFolder;
    if (exe.isEmpty())
        return {};
    return QDir::cleanPath(exe + QStringLiteral("/../share"));
}

QString installedDataFolder(const QString& program, const QString& executableFolder)
{
    const QString share = prefixShareFolder(executableFolder);
    if (share.isEmpty())
        return {};
    const QString folder = share + u'/' + program;
    return QFileInfo(folder).isDir() ? folder : QString();
}

void addInstalledIconFolder(const QString& executableFolder)
{
    const QString icons = prefixShareFolder(executableFolder) + QStringLiteral("/icons");
    if (!QFileInfo(icons).isDir())
        return;
    QStringList paths = QIcon::themeSearchPaths();
    if (!paths.contains(icons))
        QIcon::setThemeSearchPaths(paths << icons);
}
