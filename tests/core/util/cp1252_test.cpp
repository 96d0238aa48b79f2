// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/util/cp1252.h"

#include <gtest/gtest.h>

TEST(Cp1252, EveryByteSurvivesARoundTrip)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = cp1252::toUnicode(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(cp1252::fromUnicode(text), all);
    EXPECT_TRUE(cp1252::canEncode(text));
}

TEST(Cp1252, MapsTheHighRangeByTable)
{
    const struct
    {
        uchar byte;
        char16_t cp;
    } cases[] = {
        {0x41, u'A'},   {0x80, 0x20AC}, {0x8A, 0x0160}, {0x9F, 0x0178},
        {0x81, 0x0081}, {0xA7, 0x00A7}, {0xE9, 0x00E9}, {0xFF, 0x00FF},
    };
    // Each case is checked in both directions: the byte to its code point, and the one-character
    // string back to that single byte.
    for (const auto& c : cases) {
        EXPECT_EQ(cp1252::toUnicode(c.byte).unicode(), c.cp) << int(c.byte);
        EXPECT_EQ(cp1252::fromUnicode(QString(QChar(c.cp))), QByteArray(1, char(c.byte)));
    }
}

TEST(Cp1252, UnrepresentableCharactersBecomeOneQuestionMarkEach)
{
    // Each character outside the code page becomes one '?'. A character beyond the basic plane is
    // two QChars, yet it still gives a single '?'.
    EXPECT_EQ(cp1252::fromUnicode(u"a\u65E5b"), QByteArray("a?b"));
    EXPECT_EQ(cp1252::fromUnicode(QString::fromUtf8("x\xF0\x9F\x98\x80y")), QByteArray("x?y"));
    EXPECT_FALSE(cp1252::canEncode(u"\u0100"));
}

TEST(Cp1252, UpperCaseStaysWithinTheCodePage)
{
    const struct
    {
        uchar in, out;
    } cases[] = {
        {'a', 'A'},   {'z', 'Z'},   {'A', 'A'},   {'1', '1'},   {0xE9, 0xC9},
        {0xE0, 0xC0}, {0xFE, 0xDE}, {0xF7, 0xF7}, {0xFF, 0x9F}, {0x9A, 0x8A},
        {0x9C, 0x8C}, {0x9E, 0x8E}, {0xDF, 0xDF}, {0xB5, 0xB5}, {0xA7, 0xA7},
    };
    // toUpper works byte to byte inside the code page. Bytes with no upper-case form there come
    // back unchanged.
    for (const auto& c : cases)
        EXPECT_EQ(cp1252::toUpper(c.in), c.out) << int(c.in);
}

TEST(Utf8, ValidityIsStrict)
{
    const struct
    {
        const char* bytes;
        bool valid;
    } cases[] = {
        {"plain ascii text that is longer than eight bytes", true},
        {"caf\xC3\xA9", true},
        {"caf\xE9", false},          // Windows-1252 é
        {"\xC0\x80", false},         // overlong NUL
        {"\xED\xA0\x80", false},     // surrogate
        {"\xF4\x90\x80\x80", false}, // above U+10FFFF
        {"\xE2\x82", false},         // cut short
        {"\xF0\x9F\x98\x80", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isValidUtf8(QByteArrayView(c.bytes)), c.valid) << c.bytes;
}

TEST(Utf8, ReadRuleFallsBackToWindows1252)
{
    // Input that is valid UTF-8 is decoded as UTF-8. Otherwise every byte is read as Windows-1252,
    // as the second case shows, and a leading byte order mark is dropped.
    EXPECT_EQ(decodeUtf8OrCp1252("caf\xC3\xA9"), QStringLiteral("caf\u00E9"));
    EXPECT_EQ(decodeUtf8OrCp1252("caf\xE9 \x80"), QStringLiteral("caf\u00E9 \u20AC"));
    EXPECT_EQ(decodeUtf8OrCp1252("\xEF\xBB\xBFx"), QStringLiteral("x"));
}
