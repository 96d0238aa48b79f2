/*
 * Works out where a program keeps its folder, settings file and favourites subfolder, and creates
 * those folders on demand. resolve tries, in order, the folder named by an environment variable,
 * then the executable's folder when the settings file already exists there, then XDG_DATA_HOME (or
 * ~/.local/share) plus a subfolder. inFolder builds every path from the chosen folder with a
 * trailing slash.
 */
#include "shell/apppaths.h"

#include "settings/myvars.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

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
    const QString fromEnv = qEnvironmentVariable(envVariable.toUtf8().constData());
    if (!fromEnv.isEmpty())
        return inFolder(fromEnv, settingsName);

    // An empty executableFolder falls back to the running application's folder, but only once a
    // QCoreApplication exists.
    const QString exeFolder = executableFolder.isEmpty() && QCoreApplication::instance()
                                  ? QCoreApplication::applicationDirPath()
                                  : executableFolder;
    if (!exeFolder.isEmpty() && fileEXISTS(withSlash(exeFolder) + settingsName))
        return inFolder(exeFolder, settingsName);

    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, as the XDG base directory rules require.
    if (data.isEmpty() || !QDir::isAbsolutePath(data))
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return inFolder(data + u'/' + dataSubfolder, settingsName);
}

bool AppPaths::ensureAppFolder() const
{
    return QDir().mkpath(appFolder);
}

bool AppPaths::ensureFavouritesFolder() const
{
    if (pathEXISTS(favouritesFolder))
        return true;
    return QDir().mkpath(favouritesFolder);
}
