// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/util/apppaths.h"

#include "core/util/fileutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <filesystem>
#include <system_error>

// A relative folder is made absolute against the current directory, so "data" run from /home/u
// gives appFolder "/home/u/data/" and settingsPath "/home/u/data/Parvela.ini".
AppPaths AppPaths::inFolder(const QString& folder, const QString& settingsName)
{
    AppPaths p;
    p.appFolder = withSlash(QDir(folder).absolutePath());
    p.settingsPath = p.appFolder + settingsName;
    p.favouritesFolder = p.appFolder + QStringLiteral("userBEST/");
    return p;
}

AppPaths AppPaths::resolve(const QString& envVariable, const QString& executableFolder,
                           const QString& dataSubfolder, const QString& settingsName)
{
    // A set variable wins even when it is relative; inFolder then resolves it against the current
    // directory.
    const QString fromEnv = qEnvironmentVariable(envVariable.toUtf8().constData());
    if (!fromEnv.isEmpty())
        return inFolder(fromEnv, settingsName);

    // The application's folder is asked for only when none is given and an application object
    // exists; otherwise an empty folder skips this rule.
    const QString exeFolder = executableFolder.isEmpty() && QCoreApplication::instance()
                                  ? QCoreApplication::applicationDirPath()
                                  : executableFolder;
    if (!exeFolder.isEmpty() && fileExists(withSlash(exeFolder) + settingsName))
        return inFolder(exeFolder, settingsName);

    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, so with the variable unset the folder becomes
    // ~/.local/share/parvela/.
    if (data.isEmpty() || !QDir::isAbsolutePath(data))
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return inFolder(data + u'/' + dataSubfolder, settingsName);
}

bool AppPaths::ensureAppFolder(QString* error) const
{
    std::error_code ec;
    // The error_code overload reports failure instead of throwing, and a folder that already
    // exists is no error.
    std::filesystem::create_directories(QFile::encodeName(appFolder).toStdString(), ec);
    // A path that exists but is not a folder is turned into a not_a_directory failure.
    if (!ec && !QFileInfo(appFolder).isDir())
        ec = std::make_error_code(std::errc::not_a_directory);
    if (ec && error)
        *error = QString::fromLocal8Bit(ec.message());
    return !ec;
}

bool AppPaths::ensureFavouritesFolder(QString* error) const
{
    if (pathExists(favouritesFolder) || QDir().mkpath(favouritesFolder))
        return true;
    if (error)
        *error = QStringLiteral("cannot create the folder %1").arg(favouritesFolder);
    return false;
}
