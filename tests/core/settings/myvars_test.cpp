// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/settings/myvars.h"

#include "support/testfiles.h"

#include <QDir>

#include <gtest/gtest.h>

// Language files may be UTF-8 or Windows-1252. In either encoding a section sign in a value
// becomes CR LF, and the other characters decode to the same text. Section and key match
// case-insensitively, and a missing key or missing file yields an empty string.
TEST(LangRead, SectionSignBecomesALineBreakInEitherEncoding)
{
    TempFolder dir;
    const QString utf8 = dir.filePath(QStringLiteral("it.lang"));
    const QString ansi = dir.filePath(QStringLiteral("old.lang"));
    // The UTF-8 file holds the section sign as \xC2\xA7 and è as \xC3\xA8. The Windows-1252 file
    // below holds the single bytes \xA7 and \xE8.
    ASSERT_TRUE(writeFile(utf8, "[Messages]\r\nmsg=prima\xC2\xA7seconda \xC3\xA8\r\n"));
    ASSERT_TRUE(writeFile(ansi, "[Messages]\r\nmsg=prima\xA7seconda \xE8\r\n"));
    const QString expected = QStringLiteral("prima\r\nseconda \u00E8");
    EXPECT_EQ(langREADstr(u"messages", u"MSG", utf8), expected);
    EXPECT_EQ(langREADstr(u"messages", u"MSG", ansi), expected);
    EXPECT_EQ(langREADstr(u"messages", u"none", ansi), QString());
    EXPECT_EQ(langREADstr(u"messages", u"msg", dir.filePath(QStringLiteral("missing.lang"))),
              QString());
}

// fileEXISTS is true only for existing regular files, even empty ones. pathEXISTS accepts a file
// or a folder, with or without a trailing slash. An empty string is false for both.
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

// bracketNAME takes the text after the last separator, using the last backslash whenever the path
// contains one. It drops the final four characters and wraps the rest in brackets. So "/a/abcd"
// gives "[]" and "photo.jpeg" gives "[photo.]". With no separator the result is "[]".
TEST(BracketName, LastComponentWithoutItsExtension)
{
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"/home/u/pics/sunset.jpg", "[sunset]"},
        {"http://example.org/walls/flowers.gif", "[flowers]"},
        {"C:\\pics\\sea.bmp", "[sea]"},
        {"odd\\mix/of/seps.jpg", "[mix/of/seps]"}, // backslash wins
        {"noseparator.jpg", "[]"},
        {"/a/abcd", "[]"},
        {"/a/photo.jpeg", "[photo.]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bracketNAME(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    // If the last component is shorter than four characters, there is no value: "abc", an empty
    // name after "/a/", or "y".
    for (const char* tooShort : {"/a/abc", "/a/", "http://x/y"})
        EXPECT_FALSE(bracketNAME(QString::fromUtf8(tooShort)).has_value()) << tooShort;
}
