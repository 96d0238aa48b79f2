// SPDX-License-Identifier: GPL-3.0-or-later

// Installed data is found beside the executable, wherever the prefix was moved.

#include "core/util/datafolders.h"

#include "support/testfiles.h"

#include <QDir>

#include <gtest/gtest.h>

TEST(DataFolders, FoundFromTheExecutablesFolderInAnyPrefix)
{
    TempFolder prefix;
    ASSERT_TRUE(QDir().mkpath(prefix.filePath(QStringLiteral("bin"))));
    const QString bin = prefix.filePath(QStringLiteral("bin"));
    const QString share = QDir::cleanPath(prefix.filePath(QStringLiteral("share")));

    EXPECT_EQ(prefixShareFolder(bin), share);
    EXPECT_EQ(prefixShareFolder(bin + QStringLiteral("/")), share);
    EXPECT_TRUE(installedDataFolder(QStringLiteral("parvela"), bin).isEmpty());

    ASSERT_TRUE(QDir().mkpath(share + QStringLiteral("/parvela")));
    EXPECT_EQ(installedDataFolder(QStringLiteral("parvela"), bin),
              share + QStringLiteral("/parvela"));
    EXPECT_TRUE(installedDataFolder(QStringLiteral("tessorin"), bin).isEmpty());
}
