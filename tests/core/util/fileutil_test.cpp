// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/util/fileutil.h"

#include "support/testfiles.h"

#include <QDir>

#include <gtest/gtest.h>

TEST(FileTests, FilesAndFolders)
{
    TempFolder dir;
    const QString empty = dir.filePath(QStringLiteral("empty.jpg"));
    ASSERT_TRUE(writeFile(empty, {}));
    const QString folder = dir.filePath(QStringLiteral("sub"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString missing = dir.filePath(QStringLiteral("missing"));

    EXPECT_TRUE(fileExists(empty));
    EXPECT_FALSE(fileExists(folder));
    EXPECT_FALSE(fileExists(missing));
    EXPECT_FALSE(fileExists(QString()));

    EXPECT_TRUE(pathExists(empty));
    EXPECT_TRUE(pathExists(folder));
    EXPECT_TRUE(pathExists(folder + u'/'));
    EXPECT_FALSE(pathExists(missing));
    EXPECT_FALSE(pathExists(missing + QStringLiteral("/x")));
    EXPECT_FALSE(pathExists(QString()));
}
