// SPDX-License-Identifier: GPL-3.0-or-later

// Tessorin's core: the file list, the proposals, the remembered fields, and
// the command line writing packs that Parvela's readers read back.

#include "core/browser/filelist.h"
#include "core/creator/packmaker.h"
#include "core/creator/tessorincli.h"
#include "core/creator/tessorinsave.h"
#include "core/packs/packformat.h"

#include "support/fixedclock.h"
#include "support/testfiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTextStream>

#include <gtest/gtest.h>

namespace {

// Keeps list order, so comparing the result with an expected list checks the sort as well as the
// membership.
QStringList names(const QList<FolderFile>& files)
{
    QStringList out;
    for (const FolderFile& f : files)
        out.append(f.name);
    return out;
}

// Holds one command run: the exit code, plus everything written to standard output and standard
// error as text.
struct CommandRun
{
    int code = -1;
    QString out;
    QString err;
};

// Runs the command in-process. The input bytes act as standard input through a read-only buffer,
// and the two text streams write into the result's strings.
CommandRun run(const QStringList& args, const QByteArray& input = {})
{
    CommandRun r;
    QTextStream out(&r.out);
    QTextStream err(&r.err);
    QBuffer in;
    in.setData(input);
    in.open(QIODevice::ReadOnly);
    // The return value of runTessorinCommand is the exit code. The tests below expect 0 for
    // success, 1 when the work itself fails, and 2 when the command line is wrong.
    r.code = runTessorinCommand(args, out, err, in);
    // QTextStream buffers its writes, so both streams are flushed here, before r is returned.
    // Without this, the text of out and err could be missing from the result.
    out.flush();
    err.flush();
    return r;
}

} // namespace

// Matching ignores case, so "A.JPG" and "c.Jpg" match "*.jpg". The sort also ignores case, with
// "A.JPG" placed before "a.jpg". Hidden files, folders and dangling links are never listed, even
// when their names match.
TEST(FolderFiles, PatternSortAndWhatIsLeftOut)
{
    TempFolder dir;
    for (const char* name :
         {"b.jpg", "A.JPG", "c.Jpg", "a.jpg", "notes.txt", "README", ".hidden.jpg", "x.jpeg"})
        ASSERT_TRUE(writeFile(dir.filePath(name), "1234"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.jpg"));
    ASSERT_TRUE(QFile::link(dir.filePath("gone.jpg"), dir.filePath("dangling.jpg")));

    struct Case
    {
        const char* pattern;
        QStringList expected;
    };
    // An empty pattern lists the same files as "*.*", and "*.*" also takes "README", which has no
    // dot. A semicolon joins patterns, and a pattern that matches nothing gives an empty list
    // rather than a failure.
    const Case cases[] = {
        {"*.jpg", {"A.JPG", "a.jpg", "b.jpg", "c.Jpg"}},
        {"*.*", {"A.JPG", "a.jpg", "b.jpg", "c.Jpg", "notes.txt", "README", "x.jpeg"}},
        {"", {"A.JPG", "a.jpg", "b.jpg", "c.Jpg", "notes.txt", "README", "x.jpeg"}},
        {"*.jpeg;*.txt", {"notes.txt", "x.jpeg"}},
        {"*.gif", {}},
    };
    for (const Case& c : cases) {
        bool ok = false;
        const QList<FolderFile> files =
            listFolderFiles(dir.path(), QString::fromLatin1(c.pattern), &ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(names(files), c.expected) << c.pattern;
    }
    // The four matching files each hold the four bytes "1234", so the total is 4 × 4 = 16. This
    // call leaves out the optional ok pointer.
    EXPECT_EQ(totalSize(listFolderFiles(dir.path(), "*.jpg")), 16);

    // ok starts true so that the test proves listFolderFiles clears it for a folder that does not
    // exist.
    bool ok = true;
    EXPECT_TRUE(listFolderFiles(dir.filePath("missing"), "*.*", &ok).isEmpty());
    EXPECT_FALSE(ok);
}

// The proposed address is the site, then the prefix, then the folder's last name, with spaces
// turned into underscores, then a slash. The file name is the same stem plus ".wlp". For "/", the
// folder name is empty, so only the prefix remains.
TEST(PackProposals, NameAndAddressFromTheFolder)
{
    const QString site = QStringLiteral("http://example.org/walls/");
    struct Case
    {
        const char* folder;
        const char* prefix;
        const char* address;
        const char* fileName;
    };
    const Case cases[] = {
        {"/home/ann/Sea and sky", "001_", "http://example.org/walls/001_Sea_and_sky/",
         "001_Sea_and_sky.wlp"},
        {"/home/ann/Sea", "my pack ", "http://example.org/walls/my_pack_Sea/", "my_pack_Sea.wlp"},
        {"/", "001_", "http://example.org/walls/001_/", "001_.wlp"},
    };
    for (const Case& c : cases) {
        const auto p = proposePack(QString::fromUtf8(c.folder), site, QString::fromUtf8(c.prefix));
        ASSERT_TRUE(p.has_value()) << c.folder;
        EXPECT_EQ(p->address, QString::fromUtf8(c.address));
        EXPECT_EQ(p->fileName, QString::fromUtf8(c.fileName));
    }
    // An empty folder path gives no proposal at all.
    EXPECT_FALSE(proposePack(QString(), site, "001_").has_value());

    // Only what Parvela cannot download from is refused; the folder's own
    // name goes in as it is.
    const struct
    {
        const char* address;
        bool fetchable;
    } addresses[] = {
        {"http://example.org/walls/001_Sea/", true},
        {"HTTPS://Example.org/001_Caf\u00E9 100%/", true},
        {"http://[::1]:8080/p/", true},
        {"http://[YourDomainHere]/[YourFolderHere]/001_Sea/", false},
        {"https://example.org/[yourfolderhere]/", false},
        {"ftp://example.org/p/", false},
        {"file:///home/ann/p/", false},
        {"http:/p/", false},
        {"example.org/p/", false},
        {"", false},
    };
    // packAddressProblem returns an empty string exactly when the address can be fetched. The
    // scheme is matched without regard to case, and only http and https pass. An IPv6 host in
    // brackets passes, but bracketed placeholder words do not. Non-ASCII letters and "%" are
    // accepted.
    for (const auto& a : addresses) {
        const QString problem = packAddressProblem(QString::fromUtf8(a.address));
        EXPECT_EQ(problem.isEmpty(), a.fetchable) << a.address << ": " << qPrintable(problem);
    }

    // packListPath joins folder and name without doubling the slash. It appends ".wlp" only when
    // the name has no such ending, and a ".WLP" ending in capitals counts.
    EXPECT_EQ(packListPath("/p/walls", "Nature.WLP"), "/p/walls/Nature.WLP");
    EXPECT_EQ(packListPath("/p/walls/", "Nature"), "/p/walls/Nature.wlp");
}

// The same job is written twice to the same output path. Each run must overwrite the list, and its
// first line must show the injected clock's time, not the real one.
TEST(PackMaking, TheDateLineIsTheClocksTime)
{
    TempFolder dir;
    ASSERT_TRUE(writeSolidPicture(dir.filePath("a.jpg"), {40, 30}, Qt::red));
    PackJob job;
    job.folder = dir.path();
    job.files = listFolderFiles(dir.path(), "*.jpg");
    job.address = "http://example.org/walls/p/";
    job.outputPath = dir.filePath("p.wlp");

    const struct
    {
        QDateTime at;
        // The expected format is day-month-year and a 24-hour time, each part zero-padded, ending
        // in CR LF: 31 January 1999 at midnight gives "31-01-1999 00:00:00".
        QByteArray line;
    } cases[] = {
        {QDateTime(QDate(2026, 12, 3), QTime(21, 5, 9)), "/* Vek Tessorin 03-12-2026 21:05:09\r\n"},
        {QDateTime(QDate(1999, 1, 31), QTime(0, 0, 0)), "/* Vek Tessorin 31-01-1999 00:00:00\r\n"},
    };
    for (const auto& c : cases) {
        const PackJobResult written = writePackList(job, FixedClock(c.at));
        ASSERT_TRUE(written.ok) << qPrintable(written.error);
        const QByteArray pack = readFile(job.outputPath);
        // On failure, only the first 60 bytes are shown, which is enough to include the date line.
        EXPECT_TRUE(pack.contains(c.line)) << pack.left(60).constData();
    }
}

// Each line holds a site address and a prefix joined by a § sign, and only the last line counts. A
// file that does not exist reads as nothing and is created empty.
TEST(RememberedFields, LastLineCountsAndTheFileRoundTrips)
{
    TempFolder dir;
    const QString path = dir.filePath("Tessorin.save");

    EXPECT_FALSE(readTessorinSave(path).has_value());
    EXPECT_TRUE(QFileInfo::exists(path)) << "a missing file is created empty";

    struct Case
    {
        QByteArray bytes;
        std::optional<QString> site;
        std::optional<QString> prefix;
    };
    // A line without a separator gives a site and no prefix. Fields after the second are ignored.
    // An empty last line makes the whole file unreadable. An empty prefix after the separator is
    // an empty string, not a missing one. A bare LF ends a line as well as CR LF. é reads back the
    // same in its one-byte form and in its two-byte UTF-8 form.
    const Case cases[] = {
        {"http://old/\xA7old_\r\nhttp://new/\xA7new_\r\n", "http://new/", "new_"},
        {"http://only/\r\n", "http://only/", std::nullopt},
        {"http://a/\xA7p_\xA7more\r\n", "http://a/", "p_"},
        {"http://a/\xA7p_\r\n\r\n", std::nullopt, std::nullopt},
        {"http://caf\xE9/\xA7\r\n", QStringLiteral("http://caf\u00E9/"), QString()},
        {"http://caf\xC3\xA9/\xC2\xA7x\n", QStringLiteral("http://caf\u00E9/"), "x"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(writeFile(path, c.bytes));
        const auto save = readTessorinSave(path);
        ASSERT_EQ(save.has_value(), c.site.has_value()) << c.bytes.constData();
        if (save) {
            EXPECT_EQ(save->siteAddress, *c.site);
            EXPECT_EQ(save->prefix, c.prefix);
        }
    }

    // Writing produces a single line ending in CR LF, with é stored as its single byte.
    ASSERT_TRUE(writeTessorinSave(path, QStringLiteral("http://caf\u00E9/"), "01_"));
    EXPECT_EQ(readFile(path), QByteArray("http://caf\xE9/\xA7"
                                         "01_\r\n"));
    // Letters that have no single-byte form must still read back unchanged.
    ASSERT_TRUE(writeTessorinSave(path, QStringLiteral("http://\u65E5\u672C/"), "01_"));
    const auto wide = readTessorinSave(path);
    ASSERT_TRUE(wide.has_value());
    EXPECT_EQ(wide->siteAddress, QStringLiteral("http://\u65E5\u672C/"));

    // Writing into a folder that does not exist fails, and the error message names the file.
    QString error;
    EXPECT_FALSE(writeTessorinSave(dir.filePath("missing/Tessorin.save"), "a", "b", &error));
    EXPECT_TRUE(error.contains("Tessorin.save")) << qPrintable(error);
}

// Each case runs "make" on the same folder. The default pattern lists only the three pictures, in
// name order, and leaves notes.txt out. A password read from a file keeps only its first line.
TEST(TessorinCommandLine, MakeWritesPacksParvelaReadsBack)
{
    TempFolder dir;
    const QString folder = dir.filePath("Sea and sky");
    ASSERT_TRUE(writeSolidPicture(folder + "/b.jpg", {160, 120}, Qt::red));
    ASSERT_TRUE(writeSolidPicture(folder + "/a.jpg", {120, 160}, Qt::blue));
    ASSERT_TRUE(writeSolidPicture(folder + "/c c.jpg", {200, 50}, Qt::green));
    ASSERT_TRUE(writeFile(folder + "/notes.txt", "not listed"));
    ASSERT_TRUE(writeFile(dir.filePath("secret"), "s3cret pass\nsecond line\n"));

    struct Case
    {
        const char* name;
        QStringList extra;
        QByteArray input;
        QByteArray password;
    };
    const Case cases[] = {
        {"plain", {}, {}, {}},
        {"from a file", {"--password-file", dir.filePath("secret")}, {}, "s3cret pass"},
        {"from input", {"--password-stdin"}, "other pass\n", "other pass"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // --yes: each run replaces the pack list of the one before.
        const CommandRun r =
            run(QStringList{"make", folder, "--url", "http://example.org/walls", "--yes"} + c.extra,
                c.input);
        ASSERT_EQ(r.code, 0) << qPrintable(r.err);

        // Every run after the first finds its own sheet and pack list in the
        // folder: neither is a picture of the pack.
        const QString pack = folder + "/001_Sea_and_sky.wlp";
        const PackCatalogue catalogue = readPackCatalogue(pack);
        EXPECT_EQ(catalogue.imageCount, 3);
        EXPECT_EQ(catalogue.password, c.password);

        // The listing is read with the password from the catalogue, so a password-protected pack
        // can only be listed when that password is correct.
        const QList<PackListEntry> entries = readPackListing(pack, catalogue.password);
        ASSERT_EQ(entries.size(), 3);
        const QString base = "http://example.org/walls/001_Sea_and_sky/";
        EXPECT_EQ(entries[0].address, base + "a.jpg");
        EXPECT_EQ(entries[1].address, base + "b.jpg");
        EXPECT_EQ(entries[2].address, base + "c c.jpg");
        // The size text must match what packSizeText gives for the real file size in the current
        // locale.
        EXPECT_EQ(entries[1].sizeText,
                  packSizeText(QFileInfo(folder + "/b.jpg").size(), QLocale()));
        EXPECT_EQ(findPackAddress(folder, "001_Sea_and_sky.wlp", catalogue.password), base);

        const QImage sheet(folder + "/wlp_preview.jpg");
        EXPECT_EQ(sheet.size(), QSize(560, 180)) << "three pictures leave an empty second row";
    }

    // A chosen name and prefix.
    const CommandRun named = run({"make", folder, "--url=https://example.org/w/", "--prefix", "02_",
                                  "--name", "Sea", "--pattern", "*.jpg;*.wlp"});
    ASSERT_EQ(named.code, 0) << qPrintable(named.err);
    const QList<PackListEntry> entries = readPackListing(folder + "/Sea.wlp", {});
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].address, "https://example.org/w/02_Sea_and_sky/a.jpg");
}

// An existing pack list is kept unless --yes is given.
TEST(TessorinCommandLine, MakeReplacesAPackListOnlyWhenTold)
{
    TempFolder dir;
    const QString folder = dir.filePath("pics");
    ASSERT_TRUE(writeSolidPicture(folder + "/a.jpg", {40, 30}, Qt::red));
    const QString pack = folder + "/001_pics.wlp";
    ASSERT_TRUE(writeFile(pack, "/* the published pack\r\n"));

    const CommandRun kept = run({"make", folder, "--url", "http://example.org/"});
    // The refusal exits with 1, and errors begin with the program's name. Because no preview
    // exists afterwards, the check happens before any sheet is written.
    EXPECT_EQ(kept.code, 1);
    EXPECT_TRUE(kept.err.startsWith("tessorin: ")) << qPrintable(kept.err);
    EXPECT_TRUE(kept.err.contains(pack + " already exists; give --yes to replace it"))
        << qPrintable(kept.err);
    EXPECT_EQ(readFile(pack), "/* the published pack\r\n");
    EXPECT_FALSE(QFileInfo::exists(folder + "/wlp_preview.jpg"));

    const CommandRun replaced = run({"make", folder, "--url", "http://example.org/", "--yes"});
    ASSERT_EQ(replaced.code, 0) << qPrintable(replaced.err);
    EXPECT_EQ(readPackCatalogue(pack).imageCount, 1);
    // Success reports both written paths on standard output.
    EXPECT_TRUE(replaced.out.contains("WLP file created: " + pack)) << qPrintable(replaced.out);
    EXPECT_TRUE(replaced.out.contains("JPG preview created: " + folder + "/wlp_preview.jpg"))
        << qPrintable(replaced.out);
}

// Usage mistakes exit with 2 and failures found while working exit with 1. After every case, the
// folder still holds only a.jpg.
TEST(TessorinCommandLine, BadInputIsRefusedAndNothingIsWritten)
{
    TempFolder dir;
    const QString folder = dir.filePath("pics");
    ASSERT_TRUE(writeSolidPicture(folder + "/a.jpg", {40, 30}, Qt::red));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("empty")));
    ASSERT_TRUE(writeFile(dir.filePath("blank"), "\nsecond line\n"));

    struct Case
    {
        QStringList args;
        int code;
        const char* says;
    };
    // A placeholder in --url is refused as usage (2). A placeholder that only appears once the
    // prefix is added is caught later (1). A password can come only from a file or standard input,
    // never from the command line, and an empty first line means an empty password. "--yes=1" is
    // refused even though rename accepts a bare --yes.
    const Case cases[] = {
        {{"make", folder}, 2, "--url"},
        {{"make", folder, "--url", "ftp://example.org/"}, 2, "--url"},
        {{"make", folder, "--url", "not an address"}, 2, "--url"},
        {{"make", folder, "--url", "http://[YourDomainHere]/[YourFolderHere]/"},
         2,
         "--url \"http://[YourDomainHere]/[YourFolderHere]/\" still holds the placeholder"},
        {{"make", folder, "--url", "http://example.org/[YourFolderHere]/"},
         2,
         "still holds the placeholder [YourFolderHere]"},
        {{"make", folder, "--url", "http://e.org/", "--prefix", "[YourFolderHere]_"},
         1,
         "the pictures' address \"http://e.org/[YourFolderHere]_pics/\" still holds the "
         "placeholder"},
        {{"make", folder, "--url", "http://e.org/", "--password-file", dir.filePath("blank")},
         1,
         "the password is empty"},
        {{"make", folder, "--url", "http://e.org/", "--password-stdin"},
         1,
         "the password is empty"},
        {{"make", folder, "--url", "http://e.org/", "--password", "x"},
         2,
         "never given on the command line"},
        {{"make", folder, "--url", "http://e.org/", "--password-file", dir.filePath("none")},
         2,
         "password file"},
        {{"make", folder, "--url", "http://e.org/", "--name", "../x"}, 2, "--name"},
        {{"make", folder, "--url"}, 2, "needs a value"},
        {{"make", folder, "--url", "http://e.org/", "--bogus"}, 2, "unknown option"},
        {{"make", "--url", "http://e.org/"}, 2, "needs a FOLDER"},
        {{"make", dir.filePath("missing"), "--url", "http://e.org/"}, 1, "no such folder"},
        {{"make", dir.filePath("empty"), "--url", "http://e.org/"}, 1, "no files match"},
        {{"sheet", folder, "--pattern", "*.gif"}, 1, "no files match"},
        {{"sheet", folder, "--out", dir.filePath("a.jpg/x.jpg")}, 1, "not written"},
        {{"make", folder, "--url", "http://e.org/", "--password-file", dir.filePath("none"),
          "--password-stdin"},
         2,
         "not both"},
        {{"make", folder, "--url", "http://e.org/", "--url", "http://f.org/"},
         2,
         "--url is given twice"},
        {{"sheet", folder, "--pattern"}, 2, "--pattern needs a value"},
        {{"sheet", folder, "other"}, 2, "unexpected argument \"other\""},
        {{"sheet", folder, "-x"}, 2, "unknown option -x for \"sheet\""},
        {{"sheet", folder, "--url", "http://e.org/"}, 2, "unknown option --url for \"sheet\""},
        {{"rename", folder, "--prefix", "p", "--yes=1"}, 2, "unknown option --yes for \"rename\""},
        {{"rename", folder}, 2, "--prefix"},
        {{"rename", "--prefix", "p"}, 2, "\"rename\" needs a FOLDER"},
        {{"frobnicate"}, 2, "unknown command \"frobnicate\""},
        {{"--url", "http://e.org/", "make", folder}, 2, "unknown command \"--url\""},
    };
    for (const Case& c : cases) {
        const CommandRun r = run(c.args);
        EXPECT_EQ(r.code, c.code) << qPrintable(c.args.join(' ')) << "\n" << qPrintable(r.err);
        EXPECT_TRUE(r.err.contains(QLatin1String(c.says))) << qPrintable(r.err);
    }
    // None of the refused or failed runs wrote a pack list or a preview into either folder.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"a.jpg"});
    EXPECT_EQ(QDir(dir.filePath("empty")).entryList(QDir::Files), QStringList());

    // Help is given wherever it is asked for, even on a line that is wrong otherwise.
    const QStringList helps[] = {{"--help"},
                                 {"-h"},
                                 {"help"},
                                 {"make", folder, "--help"},
                                 {"sheet", "-h"},
                                 {"rename", folder, "--bogus", "--help"},
                                 {"frobnicate", "--help"}};
    // Help exits with 0, printing to standard output with standard error left empty, even beside
    // an unknown command or option.
    for (const QStringList& args : helps) {
        const CommandRun help = run(args);
        EXPECT_EQ(help.code, 0) << qPrintable(args.join(' '));
        EXPECT_TRUE(help.out.startsWith("Usage:\n")) << qPrintable(args.join(' '));
        EXPECT_TRUE(help.out.contains("tessorin make FOLDER --url URL"));
        EXPECT_TRUE(help.out.contains("--version")) << qPrintable(help.out);
        EXPECT_TRUE(help.err.isEmpty()) << qPrintable(help.err);
    }
}

// The sheet goes wherever --out points, outside the pictures' folder.
TEST(TessorinCommandLine, SheetAndRename)
{
    TempFolder dir;
    const QString folder = dir.filePath("pics");
    ASSERT_TRUE(writeSolidPicture(folder + "/z.jpg", {40, 30}, Qt::red));
    ASSERT_TRUE(writeSolidPicture(folder + "/y.jpg", {40, 30}, Qt::blue));
    ASSERT_TRUE(writeFile(folder + "/keep.txt", "text"));

    const CommandRun sheet = run({"sheet", folder, "--out", dir.filePath("sheet.jpg")});
    ASSERT_EQ(sheet.code, 0) << qPrintable(sheet.err);
    EXPECT_EQ(QImageReader(dir.filePath("sheet.jpg")).size(), QSize(560, 95));

    const QByteArray yBytes = readFile(folder + "/y.jpg");
    // Without --yes, rename asks on standard input. The answer "n" exits with 1 and renames
    // nothing.
    const CommandRun declined = run({"rename", folder, "--prefix", "vek_"}, "n\n");
    EXPECT_EQ(declined.code, 1);
    EXPECT_TRUE(QFileInfo::exists(folder + "/y.jpg"));

    // After "y", the default pattern renames only the pictures, in name order. y.jpg comes first,
    // so it becomes vek_0000.jpg with its bytes unchanged, and keep.txt is left alone.
    const CommandRun asked = run({"rename", folder, "--prefix", "vek_"}, "y\n");
    ASSERT_EQ(asked.code, 0) << qPrintable(asked.err);
    QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files, (QStringList{"keep.txt", "vek_0000.jpg", "vek_0001.jpg"}));
    EXPECT_EQ(readFile(folder + "/vek_0000.jpg"), yBytes);

    // With "*.*" and --yes, there is no question. keep.txt sorts before the vek_ names, so it
    // becomes p0000.txt, keeping its last four characters ".txt".
    const CommandRun again = run({"rename", folder, "--prefix", "p", "--pattern", "*.*", "--yes"});
    ASSERT_EQ(again.code, 0) << qPrintable(again.err);
    files = QDir(folder).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files, (QStringList{"p0000.txt", "p0001.jpg", "p0002.jpg"}));
}
