// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/packs/packcipher.h"
#include "core/packs/packformat.h"
#include "core/util/cp1252.h"

#include <gtest/gtest.h>

// Checks all 256 byte values under all 256 one-byte keys. Each byte must move up by the key's
// code-page upper-case value, modulo 256. Deciphering must give back the input exactly. For
// example, if the key byte upper-cases to 65, byte 200 becomes (200 + 65) % 256 = 9.
TEST(Cipher, EveryByteWithEveryKeyByteComesBack)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    for (int k = 0; k < 256; ++k) {
        const QByteArray key(1, char(k));
        const QByteArray enc = encipherText(all, key);
        // The shift comes from the upper-cased key byte, not the raw one, so a lower-case key and
        // its upper-case form give the same expectation.
        const int shift = cp1252::toUpper(uchar(k));
        for (int b = 0; b < 256; ++b)
            ASSERT_EQ(uchar(enc[b]), (b + shift) % 256) << "byte " << b << " key " << k;
        ASSERT_EQ(decipherText(enc, key), all) << "key " << k;
    }
}

TEST(Cipher, KeyStartsAtItsSecondCharacterAndRepeats)
{
    // Text positions 1..7 use key positions 2, 3, 1, 2, 3, 1, 2.
    const QByteArray text(7, '\x10');
    // Each expected byte is 0x10 plus the key byte used at that position. The decipher check below
    // starts from zeros, so 0 minus 2, 3 and 1 wraps to 0xFE, 0xFD and 0xFF.
    const QByteArray expected("\x12\x13\x11\x12\x13\x11\x12");
    EXPECT_EQ(encipherText(text, "\x01\x02\x03"), expected);
    // Decipher wraps below zero.
    EXPECT_EQ(decipherText(QByteArray(3, '\0'), "\x01\x02\x03"), QByteArray("\xFE\xFD\xFF"));
}

// An empty text gives an empty result for any key. An empty key returns the text unchanged in both
// directions.
TEST(Cipher, EmptyTextOrKey)
{
    EXPECT_EQ(encipherText("", "KEY"), QByteArray());
    EXPECT_EQ(decipherText("", "KEY"), QByteArray());
    EXPECT_EQ(encipherText("plain", ""), QByteArray("plain"));
    EXPECT_EQ(decipherText("plain", ""), QByteArray("plain"));
}

TEST(Cipher, KeyCaseDoesNotMatter)
{
    // The text is shaped like a pack line: an address, the \xA7 separator and a grouped size.
    const QByteArray text = "http://example.org/a.jpg\xA7"
                            "1,234";
    // \xE9 and \xC9 are the lower- and upper-case forms of one Windows-1252 letter. Upper-casing
    // the key must therefore cover the code page, not only ASCII.
    EXPECT_EQ(encipherText(text, "secret\xE9"), encipherText(text, "SECRET\xC9"));
    EXPECT_EQ(decipherText(text, "mIxEd"), decipherText(text, "MIXED"));
}

// The keys 'Y' to '`' are bytes 89 to 96, and none of them changes case. 0xA7 is 167, so the
// results run from (167 + 89) % 256 = 0 up to (167 + 96) % 256 = 7. Each result is a control byte,
// and each still deciphers back to \xA7.
TEST(Cipher, SectionSignCanWrapToAControlByte)
{
    for (char k = 'Y'; k <= '`'; ++k) {
        const QByteArray enc = encipherText("\xA7", QByteArray(1, k));
        EXPECT_LE(uchar(enc[0]), 7);
        EXPECT_EQ(decipherText(enc, QByteArray(1, k)), QByteArray("\xA7"));
    }
}

// The text is 100000 bytes of varied values (i * 7, truncated to a char). It must round-trip with
// no cut-off.
TEST(Cipher, LongTextsHaveNoLengthLimit)
{
    QByteArray text(100000, 'a');
    for (int i = 0; i < text.size(); ++i)
        text[i] = char(i * 7);
    EXPECT_EQ(decipherText(encipherText(text, "Key"), "Key"), text);
}

// The fixed key is 18 bytes and the header word is 8. The marker is the header word enciphered
// with the fixed key. Each byte's shift depends only on its position, so appending a password
// leaves the first 8 enciphered bytes equal to the marker.
TEST(PackFixedValues, MarkerIsTheHeaderWordUnderTheFixedKey)
{
    EXPECT_EQ(packFixedKey().size(), 18);
    EXPECT_EQ(packHeaderWord().size(), 8);
    EXPECT_EQ(packHeaderMarker(), encipherText(packHeaderWord(), packFixedKey()));
    // Whatever the password, a protection header starts with the marker.
    EXPECT_TRUE(encipherText(packHeaderWord() + "any password", packFixedKey())
                    .startsWith(packHeaderMarker()));
}
