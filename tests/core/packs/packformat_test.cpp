// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/packs/packformat.h"

#include "support/testfiles.h"

#include <QBuffer>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

// Three images share one base address, with a fixed stamp and US English grouping. The writer's
// output can then be compared byte for byte with kNaturePlain.
PackContent natureContent()
{
    PackContent c;
    c.baseAddress = QStringLiteral("http://example.org/walls/01_Nature");
    c.images = {{QStringLiteral("a.jpg"), 1234567},
                {QStringLiteral("b b.jpg"), 999},
                {QStringLiteral("caf\u00E9.jpg"), 1000}};
    c.stamp = QDateTime(QDate(2026, 12, 3), QTime(21, 5, 9));
    c.locale = QLocale(QLocale::English, QLocale::UnitedStates);
    return c;
}

const QByteArray kNaturePlain = "/*\r\n"
                                "/* Vek Tessorin 03-12-2026 21:05:09\r\n"
                                "/*\r\n"
                                "\r\n"
                                "http://example.org/walls/01_Nature/a.jpg\xA7"
                                "1,234,567\r\n"
                                "http://example.org/walls/01_Nature/b b.jpg\xA7"
                                "999\r\n"
                                "http://example.org/walls/01_Nature/caf\xE9.jpg\xA7"
                                "1,000\r\n";

// Wraps the bytes in a read-only QBuffer so the device-based reader can parse in-memory data. The
// buffer stays alive until the reader returns; catalogue and baseAddress below do the same.
QList<PackListEntry> listing(const QByteArray& bytes, const QByteArray& password = {})
{
    QBuffer b;
    b.setData(bytes);
    b.open(QIODevice::ReadOnly);
    return readPackListing(b, password);
}

PackCatalogue catalogue(const QByteArray& bytes)
{
    QBuffer b;
    b.setData(bytes);
    b.open(QIODevice::ReadOnly);
    return readPackCatalogue(b);
}

QString baseAddress(const QByteArray& bytes, const QByteArray& password = {})
{
    QBuffer b;
    b.setData(bytes);
    b.open(QIODevice::ReadOnly);
    return readPackBaseAddress(b, password);
}

// Keeps only the addresses, so line splitting can be compared without the size texts.
QStringList addresses(const QList<PackListEntry>& entries)
{
    QStringList out;
    for (const auto& e : entries)
        out << e.address;
    return out;
}

} // namespace

TEST(PackWriter, PlainPackBytes)
{
    QString error;
    EXPECT_EQ(packBytes(natureContent(), &error), kNaturePlain) << error.toStdString();
}

TEST(PackWriter, ProtectedPackBytes)
{
    PackContent c = natureContent();
    c.password = QStringLiteral("Sea&Sky");
    QString error;
    const QByteArray bytes = packBytes(c, &error);
    ASSERT_FALSE(bytes.isEmpty()) << error.toStdString();

    const QList<QByteArray> plainLines = kNaturePlain.split('\n');
    const QList<QByteArray> lines = bytes.split('\n');
    // Splitting on '\n' gives 8 pieces for the plain pack (7 lines and an empty tail). The
    // protected pack gives 9 because of the extra header line.
    ASSERT_EQ(lines.size(), plainLines.size() + 1);
    EXPECT_EQ(lines[0], "/* " + encipherText(packHeaderWord() + "Sea&Sky", packFixedKey()) + '\r');
    EXPECT_TRUE(lines[0].mid(3).startsWith(packHeaderMarker()));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(lines[i + 1], plainLines[i]); // comment block and blank line stay plain
    for (int i = 4; i < 7; ++i) {
        // chopped(1) drops the CR, so only the text before it is enciphered for comparison.
        const QByteArray plain = plainLines[i].chopped(1);
        EXPECT_EQ(lines[i + 1], encipherText(plain, "Sea&Sky") + '\r');
    }
}

// The folder and name are joined with one slash, even if the folder ends in '/'. ".wlp" is
// appended unless the name already ends in it in any case. "x.wlpx" does not count, so it becomes
// "x.wlpx.wlp".
TEST(PackWriter, OutputNameAndSizeText)
{
    EXPECT_EQ(packOutputPath(QStringLiteral("/p/Nature"), QStringLiteral("01_Nature")),
              QStringLiteral("/p/Nature/01_Nature.wlp"));
    EXPECT_EQ(packOutputPath(QStringLiteral("/p/Nature/"), QStringLiteral("01_Nature.WLP")),
              QStringLiteral("/p/Nature/01_Nature.WLP"));
    EXPECT_EQ(packOutputPath(QStringLiteral("/p"), QStringLiteral("x.wlpx")),
              QStringLiteral("/p/x.wlpx.wlp"));

    const QLocale en(QLocale::English, QLocale::UnitedStates);
    const QLocale it(QLocale::Italian, QLocale::Italy);
    // Sizes are grouped by the given locale: commas for US English, dots for Italian. This holds
    // for 0 and for values past 32 bits such as 5,000,000,000.
    const struct
    {
        qint64 bytes;
        const QLocale& locale;
        const char* text;
    } cases[] = {
        {0, en, "0"},
        {999, en, "999"},
        {1000, en, "1,000"},
        {1234567, en, "1,234,567"},
        {1234567, it, "1.234.567"},
        {5000000000LL, en, "5,000,000,000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(packSizeText(c.bytes, c.locale), QString::fromUtf8(c.text));
}

// Characters that Windows-1252 can hold are written as single bytes: "é" becomes \xE9 and a space
// stays a space. Characters it lacks are percent-encoded from their UTF-8 bytes. The section sign
// (the field separator) and the newline (the line break) are percent-encoded too, so a name cannot
// split a line or its fields.
TEST(PackWriter, NamesTheCodePageCannotCarryArePercentEncoded)
{
    const QByteArray base = "http://h/p/";
    const struct
    {
        const char* name;
        QByteArray address;
    } cases[] = {
        {"sea view.jpg", "http://h/p/sea view.jpg"},
        {"caf\xC3\xA9.jpg", "http://h/p/caf\xE9.jpg"},
        {"\xE6\x97\xA5\xE6\x9C\xAC.jpg", "http://h/p/%E6%97%A5%E6%9C%AC.jpg"},
        {"a\xC2\xA7"
         "b.jpg",
         "http://h/p/a%C2%A7b.jpg"},
        {"new\nline.jpg", "http://h/p/new%0Aline.jpg"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(packImageAddress(base, QString::fromUtf8(c.name)), c.address) << c.name;

    // The same percent-encoding applies to the base address when a whole pack is built.
    PackContent content = natureContent();
    content.baseAddress = QStringLiteral("http://example.org/\u65E5");
    content.images = {{QStringLiteral("a.jpg"), 1}};
    QString error;
    EXPECT_TRUE(packBytes(content, &error).contains("http://example.org/%E6%97%A5/a.jpg\xA7"));
}

// Each refusal below must leave no file behind at the target path.
TEST(PackWriter, RefusesWhatWouldNotReadBack)
{
    TempFolder dir;
    const QString path = dir.filePath(QStringLiteral("x.wlp"));
    QString error;

    PackContent empty = natureContent();
    empty.images.clear();
    // A pack with no images is refused.
    EXPECT_FALSE(writePack(path, empty, &error));
    EXPECT_FALSE(QFile::exists(path));

    // "h" (104) shifted by "¥" (165) is CR: the line would be cut in two.
    PackContent breaking = natureContent();
    breaking.password = QStringLiteral("\u00A5");
    error.clear();
    EXPECT_FALSE(writePack(path, breaking, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("a.jpg"))) << error.toStdString();
    EXPECT_FALSE(QFile::exists(path));

    // The parent folder does not exist, so opening fails, and the error names the path.
    EXPECT_FALSE(writePack(dir.filePath(QStringLiteral("missing/x.wlp")), natureContent(), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("missing/x.wlp"))) << error.toStdString();
}

// Writes a plain and a protected pack to disk and reads each back with every reader. The catalogue
// recovers the password from the header as Windows-1252 bytes (é becomes \xE9). That password then
// unlocks the listing and the base address.
TEST(PackReaders, PlainAndProtectedPacksReadBack)
{
    TempFolder dir;
    for (const bool protectedPack : {false, true}) {
        SCOPED_TRACE(protectedPack ? "protected" : "plain");
        PackContent c = natureContent();
        if (protectedPack)
            c.password = QStringLiteral("s\u00E9same 42");
        const QString name =
            protectedPack ? QStringLiteral("prot.wlp") : QStringLiteral("plain.wlp");
        QString error;
        ASSERT_TRUE(writePack(dir.filePath(name), c, &error)) << error.toStdString();

        const PackCatalogue cat = readPackCatalogue(dir.filePath(name));
        EXPECT_EQ(cat.imageCount, 3);
        EXPECT_EQ(cat.password, protectedPack ? QByteArray("s\xE9same 42") : QByteArray());

        const QList<PackListEntry> entries = readPackListing(dir.filePath(name), cat.password);
        ASSERT_EQ(entries.size(), 3);
        EXPECT_EQ(entries[0].address, QStringLiteral("http://example.org/walls/01_Nature/a.jpg"));
        EXPECT_EQ(entries[0].sizeText, QStringLiteral("1,234,567"));
        EXPECT_EQ(entries[2].address,
                  QStringLiteral("http://example.org/walls/01_Nature/caf\u00E9.jpg"));

        // findPackAddress returns the base address with its trailing slash. Without the password,
        // a protected pack must not yield the real address.
        EXPECT_EQ(findPackAddress(dir.path(), name, cat.password),
                  QStringLiteral("http://example.org/walls/01_Nature/"));
        if (protectedPack) {
            EXPECT_NE(findPackAddress(dir.path(), name),
                      QStringLiteral("http://example.org/walls/01_Nature/"));
        }
    }
    // A missing file gives an empty address and an image count of zero rather than a failure.
    EXPECT_EQ(findPackAddress(dir.path(), QStringLiteral("absent.wlp")), QString());
    EXPECT_EQ(readPackCatalogue(dir.filePath(QStringLiteral("absent.wlp"))).imageCount, 0);
}

TEST(PackReaders, HandEditedLines)
{
    const QByteArray pack = "/*\r\n"
                            "/*abc\r\n"
                            "/* \r\n"
                            "/* just a comment\r\n"
                            "\r\n"
                            "http://h/x/one.jpg\r\n"
                            "https://h/y/two.jpg\xA7"
                            "12\xA7"
                            "extra\r\n";
    EXPECT_EQ(catalogue(pack).imageCount, 4); // "/*abc" and "/* " count as images here
    const auto entries = listing(pack);       // ... but are skipped when listing
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].address, QStringLiteral("http://h/x/one.jpg"));
    EXPECT_EQ(entries[0].sizeText, QStringLiteral("???"));
    EXPECT_EQ(entries[1].address, QStringLiteral("https://h/y/two.jpg"));
    EXPECT_EQ(entries[1].sizeText, QStringLiteral("12"));
    EXPECT_TRUE(catalogue(pack).password.isEmpty());
}

TEST(PackReaders, BaseAddress)
{
    const struct
    {
        const char* name;
        QByteArray pack;
        const char* base;
    } cases[] = {
        {"first http line",
         "/*\r\nhttp://h/a/1.jpg\xA7"
         "1\r\nhttp://h/b/2.jpg\xA7"
         "2\r\n",
         "http://h/a/"},
        {"https falls back to the last line",
         "https://h/a/1.jpg\xA7"
         "1\r\nhttps://h/b/2.jpg\xA7"
         "2\r\n",
         "https://h/b/"},
        {"upper-case scheme", "/*\r\nHTTP://H/A/1.JPG\r\n", "HTTP://H/A/"},
        {"empty file", "", ""},
        {"last line empty", "https://h/a/1.jpg\r\n\r\n", ""},
        {"no slash", "abc\r\n", "abc/"},
        {"Unix line ends", "https://h/a/1.jpg\nhttps://h/c/2.jpg\n", "https://h/c/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(baseAddress(c.pack), QString::fromUtf8(c.base)) << c.name;
}

TEST(PackReaders, LineEnds)
{
    // CR LF and a lone CR each end a line, and the last line needs no line end. In the LF-only
    // file each LF ends a line. Where CR LF is in use, a bare LF stays inside the line.
    const struct
    {
        const char* name;
        QByteArray pack;
        QStringList addresses;
    } cases[] = {
        {"CR LF", "a\r\nb\r\n", {QStringLiteral("a"), QStringLiteral("b")}},
        {"lone CR", "a\rb\r", {QStringLiteral("a"), QStringLiteral("b")}},
        {"no final line end", "a\r\nb", {QStringLiteral("a"), QStringLiteral("b")}},
        {"Unix file", "/*\n\na\nb\n", {QStringLiteral("a"), QStringLiteral("b")}},
        {"LF inside a Windows line stays",
         "a\nb\r\nc\r\n",
         {QStringLiteral("a\nb"), QStringLiteral("c")}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(addresses(listing(c.pack)), c.addresses) << c.name;
        // The catalogue count must agree with the listing on every line-end style.
        EXPECT_EQ(catalogue(c.pack).imageCount, c.addresses.size()) << c.name;
    }
}

// Random bytes from a fixed seed must give some result from all three readers without failing.
TEST(PackReaders, PacksFromStrangersGiveAResult)
{
    QRandomGenerator rng(42);
    for (int round = 0; round < 20; ++round) {
        QByteArray garbage(64 * 1024, Qt::Uninitialized);
        for (char& c : garbage)
            c = char(rng.bounded(256));
        const auto cat = catalogue(garbage);
        const auto entries = listing(garbage, cat.password);
        (void)baseAddress(garbage, cat.password);
        // For random data the listing may hold at most one entry more than the catalogue counts.
        EXPECT_LE(entries.size(), cat.imageCount + 1);
    }
    // A protection header that holds the marker and nothing else.
    EXPECT_EQ(catalogue("/* " + packHeaderMarker() + "\r\n").password, QByteArray());

    // A 10 MB line is neither counted nor listed.
    const QByteArray longLine = QByteArray(10 * 1024 * 1024, 'x') + "\r\nhttp://h/a.jpg\r\n";
    // The 10 MB line is skipped by all three readers, so only the short address line remains.
    EXPECT_EQ(catalogue(longLine).imageCount, 1);
    EXPECT_EQ(listing(longLine).size(), 1);
    EXPECT_EQ(baseAddress(longLine), QStringLiteral("http://h/"));

    // A 100 MB file of tiny lines stops at the image cap.
    TempFolder dir;
    const QString path = dir.filePath(QStringLiteral("huge.wlp"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray chunk;
        // 262144 lines of 4 bytes make a 1 MiB chunk. It is written 100 times, about 26 million
        // lines, far past the image cap.
        for (int i = 0; i < 1024 * 1024 / 4; ++i)
            chunk += "a/b\n";
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ(f.write(chunk), chunk.size());
    }
    // The catalogue and the listing both stop at exactly packformat::MaxImages.
    EXPECT_EQ(readPackCatalogue(path).imageCount, packformat::MaxImages);
    EXPECT_EQ(readPackListing(path, {}).size(), packformat::MaxImages);
    // Every line is "a/b", so whichever line supplies the base address, it is "a/".
    EXPECT_EQ(findPackAddress(dir.path(), QStringLiteral("huge.wlp")), QStringLiteral("a/"));
}
