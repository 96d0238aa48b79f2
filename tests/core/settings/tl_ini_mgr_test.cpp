// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/settings/tl_ini_mgr.h"

#include "support/testfiles.h"

#include <gtest/gtest.h>

namespace {

// SetUp points the global settings path at a new file whose section T holds an empty key and a
// non-empty one. TearDown clears the path, so it does not outlive the temp folder.
class IniTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setSettingsPath(dir.filePath(QStringLiteral("Parvela.ini")));
        ASSERT_TRUE(writeFile(SettingsPath(), "[T]\r\nEmpty=\r\nPresent=text\r\n"));
    }
    void TearDown() override { setSettingsPath(QString()); }
    TempFolder dir;
};

} // namespace

TEST_F(IniTest, StringReadsFallBackToTheDefaultOnEmpty)
{
    EXPECT_EQ(iniREADstr(u"T", u"Present", QStringLiteral("d")), QStringLiteral("text"));
    // An empty value counts as missing, and the default is returned.
    EXPECT_EQ(iniREADstr(u"T", u"Empty", QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(iniREADstr(u"T", u"Missing", QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(iniREADstr(u"T", u"Missing"), QString());
    // When the file does not exist, every read gives the default.
    setSettingsPath(dir.filePath(QStringLiteral("absent.ini")));
    EXPECT_EQ(iniREADstr(u"T", u"Present", QStringLiteral("d")), QStringLiteral("d"));
}

// Halves round to even: 12.5 gives 12, 13.5 gives 14 and -2.5 gives -2. The result must fit in
// signed 16 bits, so 32768 gives 0. Text that is not a whole number gives 0, as "12abc", ".5" and
// "1e" do. Spaces around the number, a leading + and an exponent are accepted. The default is used
// only when the stored text is empty.
TEST_F(IniTest, IntegerReadsRoundHalvesToEven)
{
    const struct
    {
        const char* stored;
        const char* def;
        int expected;
    } cases[] = {
        {"12", "", 12},       {"abc", "", 0},   {"", "7", 7},           {"", "", 0},
        {"12.5", "", 12},     {"13.5", "", 14}, {"-2.5", "", -2},       {"-3.5", "", -4},
        {"12.51", "", 13},    {" 42 ", "", 42}, {"+8", "", 8},          {"1e2", "", 100},
        {"32767", "", 32767}, {"32768", "", 0}, {"-32768", "", -32768}, {"12abc", "", 0},
        {".5", "", 0},        {"1.5", "", 2},   {"5.", "", 5},          {"1e", "", 0},
    };
    for (const auto& c : cases) {
        // Each case overwrites N/V before it is read.
        ASSERT_TRUE(
            iniWRITE(QStringLiteral("N"), QStringLiteral("V"), QString::fromUtf8(c.stored)));
        EXPECT_EQ(iniREADint(u"N", u"V", QString::fromUtf8(c.def)), c.expected)
            << "'" << c.stored << "' default '" << c.def << "'";
    }
}

TEST_F(IniTest, LongAndSingleReads)
{
    ASSERT_TRUE(iniWRITE(QStringLiteral("N"), QStringLiteral("L"), QStringLiteral("100000")));
    ASSERT_TRUE(iniWRITE(QStringLiteral("N"), QStringLiteral("F"), QStringLiteral("1.25")));
    ASSERT_TRUE(iniWRITE(QStringLiteral("N"), QStringLiteral("Big"), QStringLiteral("1e300")));
    EXPECT_EQ(iniREADlng(u"N", u"L"), 100000);
    EXPECT_EQ(iniREADint(u"N", u"L"), 0); // beyond 16 bits
    EXPECT_FLOAT_EQ(iniREADsng(u"N", u"F"), 1.25f);
    EXPECT_FLOAT_EQ(iniREADsng(u"N", u"Missing", QStringLiteral("7.5")), 7.5f);
    // 1e300 is out of float range and reads as 0.
    EXPECT_FLOAT_EQ(iniREADsng(u"N", u"Big"), 0.0f);
}

// Any text that does not start with F or f reads as true, including "0" and "No". An empty value
// uses the default, and when the default is empty too the result is true.
TEST_F(IniTest, FlagsAreFalseOnlyOnALeadingF)
{
    const struct
    {
        const char* stored;
        const char* def;
        bool expected;
    } cases[] = {
        {"False", "", false}, {"false", "", false}, {"F", "", false},
        {"fine", "", false},  {"True", "", true},   {"0", "", true},
        {"No", "", true},     {"", "", true},       {"", "False", false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(
            iniWRITE(QStringLiteral("B"), QStringLiteral("V"), QString::fromUtf8(c.stored)));
        EXPECT_EQ(iniREADbool(u"B", u"V", QString::fromUtf8(c.def)), c.expected) << c.stored;
    }
}

TEST(IniTrimNull, CutsAtTheFirstNul)
{
    // Everything from the first NUL character on is dropped. A string with no NUL comes back
    // unchanged.
    EXPECT_EQ(iniTRIMnull(QStringLiteral("ab") + QChar(0) + QStringLiteral("cd")),
              QStringLiteral("ab"));
    EXPECT_EQ(iniTRIMnull(QStringLiteral("abc")), QStringLiteral("abc"));
}
