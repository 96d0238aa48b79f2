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

    EXPECT_TRUE(fileEXISTS(empty));
    EXPECT_FALSE(fileEXISTS(folder));
    EXPECT_FALSE(fileEXISTS(missing));
    EXPECT_FALSE(fileEXISTS(QString()));

    EXPECT_TRUE(pathEXISTS(empty));
    EXPECT_TRUE(pathEXISTS(folder));
    EXPECT_TRUE(pathEXISTS(folder + u'/'));
    EXPECT_FALSE(pathEXISTS(missing));
    EXPECT_FALSE(pathEXISTS(missing + QStringLiteral("/x")));
    EXPECT_FALSE(pathEXISTS(QString()));
}
