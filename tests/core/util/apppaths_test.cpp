// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/util/apppaths.h"

#include "support/testfiles.h"

#include <QDir>

#include <gtest/gtest.h>

// The rules in order: the named environment variable, then the executable's folder if it holds
// Parvela.ini, then XDG_DATA_HOME/parvela. The test walks through them by removing the variable,
// then adding the ini file.
TEST(AppPaths, ChosenByTheFirstRuleThatApplies)
{
    TempFolder dir;
    const QString home = dir.filePath(QStringLiteral("home"));
    const QString exe = dir.filePath(QStringLiteral("bin"));
    const QString data = dir.filePath(QStringLiteral("data"));
    ASSERT_TRUE(QDir().mkpath(exe));
    // XDG_DATA_HOME points into the temporary folder so the fallback never reaches real user data,
    // and it is unset at the end.
    qputenv("XDG_DATA_HOME", data.toUtf8());

    qputenv("PARVELA_TEST_HOME", home.toUtf8());
    AppPaths p = AppPaths::resolve(QStringLiteral("PARVELA_TEST_HOME"), exe);
    // appFolder always ends in a slash, and the settings file and favourites folder are built on
    // it.
    EXPECT_EQ(p.appFolder, home + u'/');
    EXPECT_EQ(p.settingsPath, home + QStringLiteral("/Parvela.ini"));
    EXPECT_EQ(p.favouritesFolder, home + QStringLiteral("/userBEST/"));

    qunsetenv("PARVELA_TEST_HOME");
    EXPECT_EQ(AppPaths::resolve(QStringLiteral("PARVELA_TEST_HOME"), exe).appFolder,
              data + QStringLiteral("/parvela/"));
    ASSERT_TRUE(writeFile(exe + QStringLiteral("/Parvela.ini"), {}));
    EXPECT_EQ(AppPaths::resolve(QStringLiteral("PARVELA_TEST_HOME"), exe).appFolder, exe + u'/');

    // A folder given with its trailing separator does not get a second one.
    EXPECT_EQ(AppPaths::inFolder(home + u'/').appFolder, home + u'/');
    // The root folder gives "/Parvela.ini", not a doubled slash.
    EXPECT_EQ(AppPaths::inFolder(QStringLiteral("/")).settingsPath, QStringLiteral("/Parvela.ini"));
    qunsetenv("XDG_DATA_HOME");
}

TEST(AppPaths, FavouritesFolderIsCreatedOrReported)
{
    TempFolder dir;
    const AppPaths p = AppPaths::inFolder(dir.filePath(QStringLiteral("app")));
    EXPECT_TRUE(p.ensureAppFolder());
    EXPECT_TRUE(p.ensureFavouritesFolder());
    EXPECT_TRUE(QDir(p.favouritesFolder).exists());

    // A file in the way: start-up goes on, only the favourites are affected.
    const AppPaths blocked = AppPaths::inFolder(dir.filePath(QStringLiteral("blocked")));
    // Creation reports failure as a bool. A plain file named userBEST makes only the favourites
    // folder fail, while the app folder was made.
    ASSERT_TRUE(blocked.ensureAppFolder());
    ASSERT_TRUE(writeFile(blocked.appFolder + QStringLiteral("userBEST"), "not a folder"));
    EXPECT_FALSE(blocked.ensureFavouritesFolder());
}
