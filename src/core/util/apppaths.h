// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Where Parvela keeps its files: the settings, language files, pack lists,
// favourites, the composed wallpaper and the trigger file all live in one
// folder, appFolder.

#include <QString>

struct AppPaths
{
    QString appFolder;        // always ends in "/"
    QString settingsPath;     // appFolder + "Parvela.ini"
    QString favouritesFolder; // appFolder + "userBEST/"

    // The folder by the first rule that applies: the environment variable
    // (PARVELA_HOME), the executable's folder when it holds a settings file
    // already (portable use), else the per-user data folder. Nothing is
    // created here.
    static AppPaths resolve(const QString& envVariable = QStringLiteral("PARVELA_HOME"),
                            const QString& executableFolder = {},
                            const QString& dataSubfolder = QStringLiteral("parvela"),
                            const QString& settingsName = QStringLiteral("Parvela.ini"));
    static AppPaths inFolder(const QString& folder,
                             const QString& settingsName = QStringLiteral("Parvela.ini"));

    // Creates appFolder when missing; false when it cannot be made, with the
    // system's reason in `error`.
    bool ensureAppFolder(QString* error = nullptr) const;
    // Creates the favourites folder when missing; a failure only matters to
    // the favourites, so it is reported and nothing else.
    bool ensureFavouritesFolder(QString* error = nullptr) const;
};
