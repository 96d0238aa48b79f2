// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/wallpaper/calendarstyles.h"

#include "support/testfiles.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

// Point formats and parses sizes with a "." separator and Comma with a "," one, so each size test
// gives the same result whatever the machine's own locale is.
const QLocale Point(QLocale::English, QLocale::UnitedStates);
const QLocale Comma(QLocale::Italian, QLocale::Italy);

// Each test gets a fresh TempFolder, so Parvela.ini does not exist until write() or a save creates
// it.
class CalendarStylesFile : public ::testing::Test
{
protected:
    QString path() const { return dir.filePath(QStringLiteral("Parvela.ini")); }
    bool write(const QByteArray& calendarLines)
    {
        // Puts the section header and two keys the calendar styles do not own in front of the
        // given lines, all with CRLF endings, so tests can check that saving keeps those keys
        // first and unchanged.
        return writeFile(path(), "[Calendar]\r\nInsert=1\r\nMonths=3\r\n" + calendarLines);
    }
    TempFolder dir;
};

} // namespace

TEST_F(CalendarStylesFile, NoFileGivesTheDefaults)
{
    const CalendarStyles read = readCalendarStyles(ProfileFile(path()), Point);
    for (CalendarPart part :
         {CalendarPart::Title, CalendarPart::Weekday, CalendarPart::Day, CalendarPart::Today}) {
        const CalendarStyle& s = read.of(part);
        EXPECT_EQ(s.face, QStringLiteral("Tahoma"));
        EXPECT_EQ(s.size, 8.0f);
        EXPECT_FALSE(s.italic || s.bold || s.underline);
    }
    EXPECT_EQ(read.title.colour, 16777215);
    EXPECT_EQ(read.weekday.colour, 16777215);
    EXPECT_EQ(read.day.colour, 16777215);
    EXPECT_EQ(read.today.colour, 16711680); // blue
    EXPECT_EQ(read.shadow, 0);
    // Comparing with a default-constructed CalendarStyles shows that the reader's fallbacks for
    // missing keys equal the struct's own defaults.
    EXPECT_EQ(read, CalendarStyles());
}

TEST_F(CalendarStylesFile, WritesTheKeysInOrderAndReadsThemBack)
{
    CalendarStyles styles;
    // The fields go in the order face, size, italic, bold, underline, colour, which matches the
    // fntANNOcorsivo=True and fntANNOgrassetto=False text checked below.
    styles.title = {QStringLiteral("DejaVu Serif"), 12.5f, true, false, true, 0x00FFFF};
    styles.weekday.bold = true;
    styles.day.size = 7.8f;
    styles.today.colour = 255;
    styles.shadow = 0x102030;
    ProfileFile file(path());
    // One fnt key is already in the file, so the test can see it overwritten on its own line
    // rather than added again at the end.
    ASSERT_TRUE(write("fntANNOnome=Old\r\n"));
    ASSERT_TRUE(saveCalendarStyles(styles, file));

    EXPECT_EQ(readCalendarStyles(file), styles);
    // Insert and Months stay; the existing key is replaced in place, the others
    // follow in the order ANNO, SETT, MESE, MESEHI, SHADOW.
    const QByteArray text = readFile(path());
    EXPECT_TRUE(text.startsWith("[Calendar]\r\nInsert=1\r\nMonths=3\r\nfntANNOnome=DejaVu Serif\r\n"
                                "fntANNOdimensioni="))
        << text.constData();
    // Collects the name before '=' on every line that starts with fnt, then checks that these
    // names come in the order calendarStyleKeys() gives.
    QStringList keysInFile;
    for (const QByteArray& line : text.split('\n')) {
        if (line.startsWith("fnt"))
            keysInFile << QString::fromUtf8(line.left(line.indexOf('=')));
    }
    EXPECT_EQ(keysInFile, calendarStyleKeys());
    // 25 is four parts times six keys (nome, dimensioni, colore, corsivo, grassetto,
    // sottolineato), plus fntSHADOW.
    EXPECT_EQ(keysInFile.size(), 25);
    EXPECT_TRUE(text.contains("fntMESEHIcolore=255\r\n"));
    EXPECT_TRUE(text.contains("fntANNOcorsivo=True\r\nfntANNOgrassetto=False\r\n"));
    // 0x102030 is 16*65536 + 32*256 + 48 = 1056816, so colours are stored as plain decimal
    // integers.
    EXPECT_TRUE(text.contains("fntSHADOW=1056816\r\n"));
}

TEST_F(CalendarStylesFile, SizesUseTheSystemsDecimalSeparator)
{
    // 8 has no fraction and is written without a separator, and 7.8f must come out as 7.8 rather
    // than its full float digits.
    const struct
    {
        float size;
        const char* point;
        const char* comma;
    } cases[] = {
        {8, "8", "8"}, {8.25f, "8.25", "8,25"}, {7.8f, "7.8", "7,8"}, {10.5f, "10.5", "10,5"}};
    for (const auto& c : cases) {
        EXPECT_EQ(calendarSizeText(c.size, Point), QLatin1String(c.point));
        EXPECT_EQ(calendarSizeText(c.size, Comma), QLatin1String(c.comma));
    }

    // Written and read back on a system that writes 8,25.
    CalendarStyles styles;
    styles.day.size = 8.25f;
    ProfileFile file(path());
    // Writes the entries directly through writeMany with the Comma locale, so the separator on
    // disk comes from the locale passed in and not from the system.
    ASSERT_TRUE(file.writeMany(calendarStyleEntries(styles, Comma)));
    EXPECT_TRUE(readFile(path()).contains("fntMESEdimensioni=8,25\r\n"));
    EXPECT_EQ(readCalendarStyles(file, Comma).day.size, 8.25f);
    // The same file read where the separator is a point: not a number.
    EXPECT_EQ(readCalendarStyles(file, Point).day.size, 0.0f);
}

TEST_F(CalendarStylesFile, DamagedValuesFallBackAsStored)
{
    // A boolean reads as true unless its value starts with F or f, so sottolineato=No gives true,
    // the padded " 9.5 " still parses, and an empty colour keeps the default white.
    ASSERT_TRUE(write("fntANNOnome=\r\n"           // empty: the default
                      "fntANNOdimensioni=big\r\n"  // not a number: 0
                      "fntANNOcolore=white\r\n"    // not a number: black
                      "fntANNOcorsivo=0\r\n"       // not F: true
                      "fntANNOgrassetto=false\r\n" // f: false
                      "fntANNOsottolineato=No\r\n"
                      "fntSETTcorsivo=F\r\n"
                      "fntSETTgrassetto=yes\r\n"
                      "fntSETTdimensioni= 9.5 \r\n"
                      "fntSETTcolore=\r\n"
                      "fntMESEHIcolore=12.5\r\n" // halves to even
                      "fntSHADOW=-1\r\n"));
    const CalendarStyles read = readCalendarStyles(ProfileFile(path()), Point);
    EXPECT_EQ(read.title.face, QStringLiteral("Tahoma"));
    EXPECT_EQ(read.title.size, 0.0f);
    EXPECT_EQ(read.title.colour, 0);
    EXPECT_TRUE(read.title.italic);
    EXPECT_FALSE(read.title.bold);
    EXPECT_TRUE(read.title.underline);
    EXPECT_FALSE(read.weekday.italic);
    EXPECT_TRUE(read.weekday.bold);
    EXPECT_EQ(read.weekday.size, 9.5f);
    EXPECT_EQ(read.weekday.colour, 16777215);
    EXPECT_EQ(read.today.colour, 12);
    // A negative shadow is kept exactly as stored.
    EXPECT_EQ(read.shadow, -1);
}
