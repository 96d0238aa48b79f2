// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/settings/profile.h"

#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

// Each test gets a fresh temporary folder. path() joins a file name, test.ini by default, onto it.
class ProfileTest : public ::testing::Test
{
protected:
    QString path(const QString& name = QStringLiteral("test.ini")) const
    {
        return dir.filePath(name);
    }
    TempFolder dir;
};

// A hand-written file with comments, an entry before any section, and spaces and tabs around names
// and values. It also has quoted and unbalanced values, duplicate keys and sections, a line
// without '=', an embedded NUL, LF and lone-CR line ends, unclosed section headers and no final
// newline.
const char kHandWritten[] = "; settings\r\n"
                            "orphan=before any section\r\n"
                            "[Main]\r\n"
                            "Minutes = 15 \r\n"
                            "Empty=\r\n"
                            "Quoted=\"  spaced  \"\r\n"
                            "Single='x'\r\n"
                            "Unbalanced=\"x\r\n"
                            "Twice=first\r\n"
                            "twice=second\r\n"
                            "no equals sign here\r\n"
                            "Nul=ab\0cd\r\n"
                            "\tTabbed\t=\tvalue\t\r\n"
                            "[ Other ]\n"
                            "Key=lf line\r"
                            "Next=after lone cr\r\n"
                            "[Broken\r\n"
                            "Still=in other\r\n"
                            "[Half=open\r\n"
                            "[MAIN]\r\n"
                            "Later=shadowed section\r\n"
                            "[Last]\r\n"
                            "End=no final newline";

} // namespace

TEST_F(ProfileTest, ReadsFollowTheProfileRules)
{
    // Building the array with an explicit length keeps the embedded NUL. Subtracting one drops
    // only the literal's terminating NUL.
    ASSERT_TRUE(writeFile(path(), QByteArray(kHandWritten, sizeof(kHandWritten) - 1)));
    const ProfileFile f(path());
    // Section and key names match case-insensitively, ignoring surrounding spaces. Values are
    // trimmed unless wrapped in matching double or single quotes, which are removed; an unbalanced
    // quote is kept. The first duplicate key wins, a value ends at NUL, a repeated section such as
    // [MAIN] is never searched, and an entry before any section is unreadable.
    const struct
    {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"Main", "Minutes", "15"},
        {"main", "MINUTES", "15"},
        {" Main ", " Minutes", "15"},
        {"Main", "Empty", ""},
        {"Main", "Missing", ""},
        {"Nowhere", "Minutes", ""},
        {"Main", "Quoted", "  spaced  "},
        {"Main", "Single", "x"},
        {"Main", "Unbalanced", "\"x"},
        {"Main", "Twice", "first"},
        {"Main", "Nul", "ab"},
        {"Main", "Tabbed", "value"},
        {"Main", "Later", ""},
        {"Other", "Key", "lf line"},
        {"Other", "Next", "after lone cr"},
        // A line without the closing bracket opens nothing and is no entry.
        {"Other", "Still", "in other"},
        {"Broken", "Still", ""},
        {"Other", "[Half", ""},
        {"[Half", "open", ""},
        {"Last", "End", "no final newline"},
        {"", "orphan", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(f.read(QString::fromUtf8(c.section), QString::fromUtf8(c.key)),
                  QString::fromUtf8(c.value))
            << c.section << "/" << c.key;
    }
}

// The cut is counted in decoded characters, not bytes. The two-byte UTF-8 "é" counts as one,
// leaving room for 254 w's.
TEST_F(ProfileTest, LongValuesAreCutAt255Characters)
{
    const QByteArray v300(300, 'v');
    ASSERT_TRUE(
        writeFile(path(), "[S]\r\nK=" + v300 + "\r\nL=\xC3\xA9" + QByteArray(299, 'w') + "\r\n"));
    const ProfileFile f(path());
    EXPECT_EQ(f.read(u"S", u"K"), QString(255, u'v'));
    EXPECT_EQ(f.read(u"S", u"L"), u'\u00E9' + QString(254, u'w'));
}

// A file that is not valid UTF-8 decodes as Windows-1252, where \xE9 is é and \x80 is the euro
// sign. A leading UTF-8 byte-order mark does not stop [S] from being found.
TEST_F(ProfileTest, FilesThatAreNotUtf8ReadAsWindows1252)
{
    ASSERT_TRUE(writeFile(path(), "[S]\r\nName=caf\xE9 \x80\r\n"));
    EXPECT_EQ(ProfileFile(path()).read(u"s", u"name"), QStringLiteral("caf\u00E9 \u20AC"));
    ASSERT_TRUE(
        writeFile(path(QStringLiteral("u.ini")), "\xEF\xBB\xBF[S]\r\nName=caf\xC3\xA9\r\n"));
    EXPECT_EQ(ProfileFile(path(QStringLiteral("u.ini"))).read(u"S", u"Name"),
              QStringLiteral("caf\u00E9"));
}

// A write must not change how the rest of a Windows-1252 file reads, even when
// it changes the encoding the file is read in.
TEST_F(ProfileTest, AWriteKeepsTheOtherTextOfAWindows1252File)
{
    // In the first case, the single byte \xE9 makes the whole file Windows-1252, so "\xC3\xA9" in
    // A reads as two characters. Once B is replaced, the bytes would be valid UTF-8, so A's text
    // must be re-encoded to keep it. In the second case, writing U+4E2D forces UTF-8.
    const struct
    {
        const char* name;
        QByteArray before;
        QString value;
    } cases[] = {
        // The only byte that is not UTF-8 is replaced; "Ã©" must not turn into "é".
        {"last non-UTF-8 byte replaced", QByteArray("[S]\r\nA=\xC3\xA9\r\nB=\xE9\r\n"),
         QStringLiteral("plain")},
        // A value the code page cannot hold turns the file into UTF-8; the
        // byte-order mark in front of the first section stays one.
        {"byte-order mark kept", QByteArray("\xEF\xBB\xBF[S]\r\nA=caf\xE9\r\nB=x\r\n"),
         QStringLiteral("\u4E2D")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeFile(path(), c.before));
        // A is read before the write so its decoded text can be compared after the file is
        // rewritten.
        const QString a = ProfileFile(path()).read(u"S", u"A");
        ASSERT_TRUE(ProfileFile(path()).write(QStringLiteral("S"), QStringLiteral("B"), c.value));
        // Read from the bytes, not from what the writer left in the cache.
        const ProfileDocument doc = ProfileDocument::parse(readFile(path()));
        EXPECT_EQ(doc.value(u"S", u"A"), a);
        EXPECT_EQ(doc.value(u"S", u"B"), c.value);
    }
    // A name or value that starts with U+FEFF reads back with it.
    ASSERT_TRUE(writeFile(path(), "[S]\r\n"));
    // The key and value begin with U+FEFF. The written bytes must parse back to the same strings,
    // not lose it as a byte-order mark.
    ASSERT_TRUE(ProfileFile(path()).write(QStringLiteral("S"), QStringLiteral("\uFEFFK"),
                                          QStringLiteral("\uFEFFv")));
    EXPECT_EQ(ProfileDocument::parse(readFile(path())).value(u"S", u"\uFEFFK"),
              QStringLiteral("\uFEFFv"));
}

// before is empty when no file should exist beforehand. after holds the exact bytes expected once
// the write is done.
struct WriteCase
{
    const char* name;
    QByteArray before; // empty: no file
    const char* section;
    const char* key;
    const char* value;
    QByteArray after;
};

TEST_F(ProfileTest, WritesReplaceOrAddOneEntryAndKeepEverythingElse)
{
    // A replacement rewrites only the matched line as key=value, keeping the file's spelling of
    // the key ("Minutes", not "MINUTES") and leaving other line ends alone. A new key goes right
    // after the section's last entry, ahead of blank lines. A new section is appended with CR LF,
    // and a missing final newline is added first. Only the first matching key or section changes.
    const WriteCase cases[] = {
        {"new file", {}, "Main", "Minutes", "5", "[Main]\r\nMinutes=5\r\n"},
        {"replace in place, other lines untouched",
         "; c\n[Main]\r\nA = 1\nMinutes = 15   \r\nB=2\r\n", "main", "MINUTES", "30",
         "; c\n[Main]\r\nA = 1\nMinutes=30\r\nB=2\r\n"},
        {"new key after the section's last entry", "[Main]\r\nA=1\r\n\r\n\r\n[Other]\r\nB=2\r\n",
         "Main", "C", "3", "[Main]\r\nA=1\r\nC=3\r\n\r\n\r\n[Other]\r\nB=2\r\n"},
        {"new key in an empty section", "[Main]\r\n[Other]\r\n", "Main", "C", "3",
         "[Main]\r\nC=3\r\n[Other]\r\n"},
        {"new section at the end", "[Main]\r\nA=1\r\n", "Other", "B", "2",
         "[Main]\r\nA=1\r\n[Other]\r\nB=2\r\n"},
        {"no final newline", "[Main]\r\nA=1", "Main", "B", "2", "[Main]\r\nA=1\r\nB=2\r\n"},
        {"no final newline, new section", "[Main]\r\nA=1", "X", "B", "2",
         "[Main]\r\nA=1\r\n[X]\r\nB=2\r\n"},
        {"first of two equal keys", "[M]\r\nK=1\r\nk=2\r\n", "M", "K", "9",
         "[M]\r\nK=9\r\nk=2\r\n"},
        {"first of two equal sections", "[M]\r\nA=1\r\n[m]\r\nK=2\r\n", "M", "K", "9",
         "[M]\r\nA=1\r\nK=9\r\n[m]\r\nK=2\r\n"},
        {"Windows-1252 file stays Windows-1252", "[M]\r\nA=caf\xE9\r\n", "M", "B", "\xC3\xA8",
         "[M]\r\nA=caf\xE9\r\nB=\xE8\r\n"},
        {"Windows-1252 file becomes UTF-8 for text it cannot hold", "[M]\r\nA=caf\xE9\r\n", "M",
         "B", "\xE6\x97\xA5", "[M]\r\nA=caf\xC3\xA9\r\nB=\xE6\x97\xA5\r\n"},
        {"UTF-8 file gets UTF-8", "[M]\r\nA=caf\xC3\xA9\r\n", "M", "B", "\xC3\xA8",
         "[M]\r\nA=caf\xC3\xA9\r\nB=\xC3\xA8\r\n"},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes its own file, named after the case.
        const QString p = path(QString::fromUtf8(c.name) + QStringLiteral(".ini"));
        if (!c.before.isEmpty()) {
            ASSERT_TRUE(writeFile(p, c.before));
        }
        ProfileFile f(p);
        QString error;
        ASSERT_TRUE(f.write(QString::fromUtf8(c.section), QString::fromUtf8(c.key),
                            QString::fromUtf8(c.value), &error))
            << error.toStdString();
        EXPECT_EQ(readFile(p), c.after);
        // Reading through the same object right after the write must show the new value.
        EXPECT_EQ(f.read(QString::fromUtf8(c.section), QString::fromUtf8(c.key)),
                  QString::fromUtf8(c.value));
    }
}

// The refused entries are: CR or LF in a value, '=' in a key, an empty key or section, ']' in a
// section, and a key beginning with '['. Each must fail with a message, and the file must keep its
// original bytes.
TEST_F(ProfileTest, EntriesThatWouldBreakTheFileAreRefused)
{
    const QByteArray before = "[M]\r\nA=1\r\n";
    ASSERT_TRUE(writeFile(path(), before));
    ProfileFile f(path());
    const struct
    {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"M", "A", "line\nInjected=1"},
        {"M", "A", "cr\rx"},
        {"M", "K=V", "1"},
        {"M", "", "1"},
        {"A]B", "K", "1"},
        {"", "K", "1"},
        {"M", "[X]", "1"},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(f.write(QString::fromUtf8(c.section), QString::fromUtf8(c.key),
                             QString::fromUtf8(c.value), &error));
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_EQ(readFile(path()), before);
}

// writeMany must produce exactly the bytes of one write per entry. New Folder keys land after
// Count and before the blank line. "folders"/"COUNT" updates the existing Count line, and [New] is
// appended at the end.
TEST_F(ProfileTest, BatchWriteGivesTheSameBytesAsSingleWrites)
{
    const QByteArray start = "; keep me\n[Folders]\r\nCount=1\r\n\r\n[Main]\nMinutes=5\n";
    QList<ProfileEntry> entries;
    for (int i = 1; i <= 200; ++i)
        entries.append({QStringLiteral("Folders"), QStringLiteral("Folder%1").arg(i),
                        QStringLiteral("/home/u/pics/%1").arg(i)});
    entries.append({QStringLiteral("Main"), QStringLiteral("Minutes"), QStringLiteral("15")});
    entries.append({QStringLiteral("Main"), QStringLiteral("Bad"), QStringLiteral("a\nb")});
    entries.append({QStringLiteral("New"), QStringLiteral("K"), QStringLiteral("caf\u00E9")});
    entries.append({QStringLiteral("folders"), QStringLiteral("COUNT"), QStringLiteral("200")});

    ASSERT_TRUE(writeFile(path(QStringLiteral("single.ini")), start));
    ASSERT_TRUE(writeFile(path(QStringLiteral("batch.ini")), start));
    ProfileFile single(path(QStringLiteral("single.ini")));
    for (const ProfileEntry& e : entries)
        single.write(e.section, e.key, e.value);
    QString error;
    // The batch returns false because of the entry whose value holds LF. Its error is set, yet the
    // valid entries are still written.
    EXPECT_FALSE(ProfileFile(path(QStringLiteral("batch.ini"))).writeMany(entries, &error));
    EXPECT_FALSE(error.isEmpty()); // the refused entry is reported, the rest written
    EXPECT_EQ(readFile(path(QStringLiteral("batch.ini"))),
              readFile(path(QStringLiteral("single.ini"))));
    EXPECT_EQ(single.read(u"Folders", u"Folder200"), QStringLiteral("/home/u/pics/200"));
}

// The write must fail when the target is a folder or when its parent folder does not exist.
TEST_F(ProfileTest, WritesWhereNoFileCanBeFail)
{
    // A folder where the file should be, and a file in a folder that is not there.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("isdir.ini")));
    EXPECT_FALSE(ProfileFile(path(QStringLiteral("isdir.ini")))
                     .write(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("V")));
    EXPECT_FALSE(ProfileFile(path(QStringLiteral("missing/x.ini")))
                     .write(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("V")));
}

// The replacement has the same size as the original ("K=1" against "K=2"), so a size check alone
// would not notice it. The object must still read the new value, and read empty once the file is
// deleted.
TEST_F(ProfileTest, ReadsSeeAFileReplacedBehindTheirBack)
{
    ProfileFile f(path());
    ASSERT_TRUE(f.write(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("1")));
    EXPECT_EQ(f.read(u"S", u"K"), QStringLiteral("1"));
    // Same size, replaced by rename as editors do.
    ASSERT_TRUE(writeFile(path(QStringLiteral("other")), "[S]\r\nK=2\r\n"));
    ASSERT_TRUE(QFile::remove(path()));
    ASSERT_TRUE(QFile::rename(path(QStringLiteral("other")), path()));
    EXPECT_EQ(f.read(u"S", u"K"), QStringLiteral("2"));
    // Deleted.
    ASSERT_TRUE(QFile::remove(path()));
    EXPECT_EQ(f.read(u"S", u"K"), QString());
}

// 256 KiB of seeded random bytes must read without failing. A write must add K=V while keeping the
// original bytes as the file's prefix.
TEST_F(ProfileTest, HostileFilesGiveAResult)
{
    QRandomGenerator rng(1234);
    QByteArray garbage(256 * 1024, Qt::Uninitialized);
    for (char& c : garbage)
        c = char(rng.bounded(256));
    ASSERT_TRUE(writeFile(path(QStringLiteral("garbage.ini")), garbage));
    ProfileFile g(path(QStringLiteral("garbage.ini")));
    (void)g.read(u"S", u"K");
    EXPECT_TRUE(g.write(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("V")));
    EXPECT_EQ(g.read(u"S", u"K"), QStringLiteral("V"));
    EXPECT_TRUE(readFile(path(QStringLiteral("garbage.ini"))).startsWith(garbage));

    // A 1 MB line and a 50 MB file, the key sought at its very end.
    QByteArray big = "[S]\r\nLong=" + QByteArray(1024 * 1024, 'x') + "\r\n";
    const QByteArray filler = "Filler=0123456789012345678901234567890123456789\r\n";
    // Reserving once avoids repeated growth while roughly a million filler lines are appended.
    big.reserve(50 * 1024 * 1024 + 100);
    while (big.size() < 50 * 1024 * 1024)
        big += filler;
    big += "Last=found";
    ASSERT_TRUE(writeFile(path(QStringLiteral("big.ini")), big));
    ProfileFile b(path(QStringLiteral("big.ini")));
    // The 1 MB value is cut to 255 characters, and a key at the very end of 50 MB is still found,
    // rewritten and read back case-insensitively.
    EXPECT_EQ(b.read(u"S", u"Long").size(), 255);
    EXPECT_EQ(b.read(u"S", u"Last"), QStringLiteral("found"));
    EXPECT_TRUE(b.write(QStringLiteral("S"), QStringLiteral("Last"), QStringLiteral("changed")));
    EXPECT_EQ(b.read(u"s", u"last"), QStringLiteral("changed"));

    // Past the size limit: reads are empty and the file is never rewritten.
    QFile huge(path(QStringLiteral("huge.ini")));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    huge.write("[S]\r\nK=V\r\n");
    // resize pads the file with zero bytes to one byte past ProfileFile::MaxFileSize.
    huge.resize(ProfileFile::MaxFileSize + 1);
    huge.close();
    ProfileFile h(path(QStringLiteral("huge.ini")));
    EXPECT_EQ(h.read(u"S", u"K"), QString());
    EXPECT_FALSE(h.write(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("W")));
    // The size is unchanged, so the refused write did not touch the file.
    EXPECT_EQ(QFileInfo(path(QStringLiteral("huge.ini"))).size(), ProfileFile::MaxFileSize + 1);
}
