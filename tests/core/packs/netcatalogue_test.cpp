// SPDX-License-Identifier: GPL-3.0-or-later

// The internet page's catalogue: which packs come up ticked, when the
// password is asked for, what is remembered in "NetArchive", and what a pack
// that cannot be read does to the rest.

#include "core/packs/netcatalogue.h"

#include "core/creator/packmaker.h"
#include "core/packs/packformat.h"
#include "core/settings/netarchive.h"
#include "core/settings/profile.h"
#include "core/settings/settingsfile.h"
#include "core/settings/settingsmodel.h"
#include "core/util/cp1252.h"
#include "support/fixedclock.h"
#include "support/testfiles.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Enciphers a password with the pack format's fixed key, giving the bytes that "NetArchive"
// remembers.
QByteArray enciphered(const QByteArray& password)
{
    return encipherText(password, packFixedKey());
}

QString storedValue(const QByteArray& password)
{
    // The remembered value of an in-use pack with a password: '1' followed by the cipher bytes
    // read as code page 1252.
    return u'1' + cp1252::toUnicode(enciphered(password));
}

// A pack of `count` pictures under http://example.test/<name>/.
void makePack(const TempFolder& dir, const QString& fileName, int count,
              std::optional<QString> password = std::nullopt)
{
    // Pictures are named p1.jpg to pN.jpg with sizes 1000, 2000 and so on, so the third is 3000,
    // which the list shows as "3,000".
    PackContent content;
    // chopped(4) drops ".wlp", so "01_Nature.wlp" gets a base address ending in the folder
    // 01_Nature.
    content.baseAddress = QStringLiteral("http://example.test/%1/").arg(fileName.chopped(4));
    for (int i = 1; i <= count; ++i)
        content.images.append({QStringLiteral("p%1.jpg").arg(i), 1000 * i});
    content.password = password;
    // A fixed stamp and the C locale keep the written pack independent of the current time and of
    // the machine's locale.
    content.stamp = QDateTime(QDate(2026, 1, 2), QTime(3, 4));
    content.locale = QLocale::c();
    QString error;
    ASSERT_TRUE(writePack(dir.filePath(fileName), content, &error)) << error.toStdString();
}

// Builds a NetCatalogue over a temporary folder with "Parvela.ini" as its settings path and fills
// in its two list models and settings. Its password prompt is replaced by a scripted one that
// records each file asked about and hands out the queued answers in order, answering nullopt
// (cancel) once they run out.
struct Catalogue
{
    explicit Catalogue(const TempFolder& dir)
        : settingsPath(dir.filePath(QStringLiteral("Parvela.ini"))),
          catalogue(dir.path(), settingsPath, &packs, &pictures, &settings)
    {
        catalogue.setPasswordPrompt([this](const QString& file) -> std::optional<QString> {
            prompted.append(file);
            return answers.isEmpty() ? std::nullopt : answers.takeFirst();
        });
    }
    // Reads the pack's value from the ini file on disk, so it shows what was actually written
    // rather than what the models hold.
    QString remembered(const QString& file) const
    {
        return ProfileFile(settingsPath).read(u"NetArchive", file);
    }

    QString settingsPath;
    SettingsModel settings;
    NetPackListModel packs;
    NetImageListModel pictures;
    NetCatalogue catalogue;
    QStringList prompted;
    QList<std::optional<QString>> answers;
};

} // namespace

TEST(NetCatalogue, RememberedPacksComeUpTickedAndPasswordsAreAskedOnlyWhenNeeded)
{
    struct Case
    {
        const char* name;
        std::optional<QString> password; // of the pack
        QString remembered;              // "NetArchive" before start-up; null for none
        QList<std::optional<QString>> answers;
        bool checked;     // after start-up
        int pictures;     // listed from it
        bool asked;       // the prompt came up
        QString storedAs; // "NetArchive" afterwards
    };
    // The accented letters make the remembered cipher depend on the cp1252 bytes of the password,
    // not on its UTF-8 form.
    const QString pw = QStringLiteral("Séçret");
    const QByteArray pwBytes = cp1252::fromUnicode(pw);
    // A plain pack that has a remembered password comes up unticked, and that value is left alone.
    // A protected pack marked "1" prompts: cancelling or a wrong letter case rewrites it as "0". A
    // stale password also prompts, and the right answer replaces it.
    const QList<Case> cases = {
        {"plain, remembered in use", {}, QStringLiteral("1"), {}, true, 3, false, "1"},
        {"plain, remembered off", {}, QStringLiteral("0"), {}, false, 0, false, "0"},
        {"plain, never seen", {}, QString(), {}, false, 0, false, QString()},
        {"plain now, a password remembered",
         {},
         storedValue("old"),
         {},
         false,
         0,
         false,
         storedValue("old")},
        {"protected, password remembered",
         pw,
         storedValue(pwBytes),
         {},
         true,
         3,
         false,
         storedValue(pwBytes)},
        {"protected, in use without password, right answer",
         pw,
         QStringLiteral("1"),
         {pw},
         true,
         3,
         true,
         storedValue(pwBytes)},
        {"protected, in use without password, cancelled",
         pw,
         QStringLiteral("1"),
         {},
         false,
         0,
         true,
         "0"},
        {"protected, other letter case is wrong",
         pw,
         QStringLiteral("1"),
         {pw.toUpper()},
         false,
         0,
         true,
         "0"},
        {"protected, rewritten with another password",
         pw,
         storedValue("old"),
         {pw},
         true,
         3,
         true,
         storedValue(pwBytes)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        makePack(dir, QStringLiteral("01_Nature.wlp"), 3, c.password);
        // A null remembered value means no ini file is written at all before start-up.
        if (!c.remembered.isNull()) {
            ASSERT_TRUE(
                writeFile(dir.filePath(QStringLiteral("Parvela.ini")),
                          "[NetArchive]\r\n01_Nature.wlp=" + c.remembered.toUtf8() + "\r\n"));
        }
        Catalogue cat(dir);
        // Answers are queued before reloadPacks, since a prompt can come during it.
        cat.answers = c.answers;
        cat.catalogue.reloadPacks();

        ASSERT_EQ(cat.packs.entryCount(), 1);
        // The image count is known even for an unticked pack, though only ticked packs add
        // pictures to the list.
        EXPECT_EQ(cat.packs.pack(0).imageCount, 3);
        EXPECT_EQ(cat.packs.isMarked(0), c.checked);
        EXPECT_EQ(cat.pictures.entryCount(), c.pictures);
        EXPECT_EQ(cat.prompted.size(), c.asked ? 1 : 0);
        EXPECT_EQ(cat.remembered(QStringLiteral("01_Nature.wlp")), c.storedAs);
        // What "salva impostazioni" would write agrees with the list.
        ASSERT_EQ(cat.settings.netArchive().size(), 1);
        EXPECT_EQ(cat.settings.netArchive()[0].checked, c.checked);
        if (c.pictures > 0) {
            EXPECT_EQ(cat.pictures.picture(0).address,
                      QStringLiteral("http://example.test/01_Nature/p1.jpg"));
            EXPECT_EQ(cat.pictures.picture(2).sizeText, QStringLiteral("3,000"));
            // After a reload nothing is marked, even with pictures listed.
            EXPECT_EQ(cat.pictures.markedCount(), 0);
        }
        // The first picture is current; an empty list has none.
        EXPECT_EQ(cat.pictures.currentRow(), c.pictures > 0 ? 0 : -1);
    }
}

TEST(NetCatalogue, TickingAPackListsItsPicturesAfterThoseAboveAndClearsTheShownMarks)
{
    TempFolder dir;
    makePack(dir, QStringLiteral("b_second.wlp"), 2);
    // The upper-case ".WLP" is still read as a pack, and the case-blind sort puts "A_first" ahead
    // of "b_second".
    makePack(dir, QStringLiteral("A_first.WLP"), 3, QStringLiteral("pw"));
    ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("Parvela.ini")),
                          "[NetArchive]\r\nb_second.wlp=1\r\n"));
    Catalogue cat(dir);
    cat.catalogue.reloadPacks();
    ASSERT_EQ(cat.packs.entryCount(), 2); // name order without regard to case
    EXPECT_EQ(cat.packs.pack(0).fileName, QStringLiteral("A_first.WLP"));
    // Only b_second is remembered in use, so its 2 pictures make up the whole list at first;
    // marking row 1 lets the rebuild be seen clearing the marks.
    EXPECT_EQ(cat.pictures.entryCount(), 2);
    cat.pictures.setMarked(1, true);

    cat.answers = {QStringLiteral("pw")};
    // Ticking the protected pack through the check role prompts during rebuildPictureList; the
    // answer "pw" puts A_first's 3 pictures ahead of b_second's 2.
    cat.packs.setData(cat.packs.index(0, NetPackListModel::UseColumn), Qt::Checked,
                      Qt::CheckStateRole);
    cat.catalogue.rebuildPictureList();
    ASSERT_EQ(cat.pictures.entryCount(), 5);
    EXPECT_EQ(cat.pictures.picture(0).address,
              QStringLiteral("http://example.test/A_first/p1.jpg"));
    EXPECT_EQ(cat.pictures.markedCount(), 0);
    // The accepted password is written to the ini straight away, before any settings save.
    EXPECT_EQ(cat.remembered(QStringLiteral("A_first.WLP")), storedValue("pw"));

    // A second rebuild does not ask again: the password is accepted for the run.
    cat.catalogue.rebuildPictureList();
    EXPECT_EQ(cat.prompted.size(), 1);

    // The settings save writes every row as the list has it.
    QString error;
    ProfileFile file(cat.settingsPath);
    ASSERT_TRUE(saveSettingsFile(cat.settings, file, &error)) << error.toStdString();
    EXPECT_EQ(cat.remembered(QStringLiteral("A_first.WLP")), storedValue("pw"));
    EXPECT_EQ(cat.remembered(QStringLiteral("b_second.wlp")), QStringLiteral("1"));

    // The sheet's address comes from the pack's base address.
    EXPECT_EQ(cat.catalogue.previewAddress(1),
              QStringLiteral("http://example.test/b_second/wlp_preview.jpg"));
    // Row 0 is A_first after the sort, so each row's sheet follows its own pack's base address.
    EXPECT_EQ(cat.catalogue.previewAddress(0),
              QStringLiteral("http://example.test/A_first/wlp_preview.jpg"));
}

TEST(NetCatalogue, APackThatCannotBeReadLeavesTheOthersAlone)
{
    TempFolder dir;
    makePack(dir, QStringLiteral("2_good.wlp"), 2);
    // Oversized (sparse), a folder named like a pack, a link to nowhere, and
    // lines the readers refuse in the middle of real ones.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gone")),
                            dir.filePath(QStringLiteral("1_dangling.wlp"))));
    // resize makes a file one byte over MaxPackFileSize without writing any contents.
    QFile big(dir.filePath(QStringLiteral("3_huge.wlp")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(NetCatalogue::MaxPackFileSize + 1));
    big.close();
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("4_folder.wlp")));
    // The odd pack has four lines: two good ones with a 20000-byte line and a line containing a
    // NUL between them; 19 is passed so the NUL and the rest of that literal are kept.
    ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("5_odd.wlp")),
                          "http://x/1.jpg\r\n" + QByteArray(20000, 'a') + "\r\n" +
                              QByteArray("http://x/\0nul.jpg\r\n", 19) + "http://x/2.jpg"));
    ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("Parvela.ini")),
                          "[NetArchive]\r\n1_dangling.wlp=1\r\n2_good.wlp=1\r\n3_huge.wlp=1\r\n"
                          "5_odd.wlp=1\r\n"));
    Catalogue cat(dir);
    cat.catalogue.reloadPacks();

    QStringList names;
    for (const NetPack& p : cat.packs.packs())
        names.append(p.fileName + u'=' + QString::number(p.imageCount));
    // The dangling link and the folder are not listed at all, the oversized file is listed with no
    // pictures, and the odd file with 3, giving 2 + 0 + 3 = 5 listed pictures.
    EXPECT_EQ(names, (QStringList{"2_good.wlp=2", "3_huge.wlp=0", "5_odd.wlp=3"}));
    EXPECT_EQ(cat.pictures.entryCount(), 5);
    // None of the packs is protected, so no prompt comes up.
    EXPECT_TRUE(cat.prompted.isEmpty());
}

TEST(NetCatalogue, NoPacksWritesNothing)
{
    TempFolder dir;
    Catalogue cat(dir);
    cat.catalogue.reloadPacks();
    EXPECT_EQ(cat.packs.entryCount(), 0);
    EXPECT_EQ(cat.pictures.entryCount(), 0);
    // With no packs, reloadPacks writes no ini file at all.
    EXPECT_FALSE(QFile::exists(cat.settingsPath));
}

TEST(NetCatalogue, APackMadeByTessorinIsReadBack)
{
    TempFolder dir;
    const QString pics = dir.filePath(QStringLiteral("pics"));
    for (const char* f : {"a.jpg", "b c.jpg"})
        ASSERT_TRUE(writeSolidPicture(pics + u'/' + QString::fromUtf8(f), {8, 8}, Qt::red));
    // A protected pack is written by writePackList from two pictures, one with a space in its
    // name. The catalogue reads it back with the queued password and joins the base address to
    // each name unchanged, space included.
    PackJob job;
    job.folder = pics;
    job.files = {{QStringLiteral("a.jpg"), 0}, {QStringLiteral("b c.jpg"), 0}};
    job.address = QStringLiteral("https://packs.example.test/sea/");
    job.outputPath = dir.filePath(QStringLiteral("sea.wlp"));
    job.password = QStringLiteral("Mare2026");
    const FixedClock clock(QDateTime(QDate(2026, 5, 1), QTime(12, 0)));
    ASSERT_TRUE(writePackList(job, clock).ok);
    ASSERT_TRUE(
        writeFile(dir.filePath(QStringLiteral("Parvela.ini")), "[NetArchive]\r\nsea.wlp=1\r\n"));

    Catalogue cat(dir);
    cat.answers = {QStringLiteral("Mare2026")};
    cat.catalogue.reloadPacks();
    ASSERT_EQ(cat.pictures.entryCount(), 2);
    EXPECT_EQ(cat.pictures.picture(0).address,
              QStringLiteral("https://packs.example.test/sea/a.jpg"));
    EXPECT_EQ(cat.pictures.picture(1).address,
              QStringLiteral("https://packs.example.test/sea/b c.jpg"));
}

TEST(NetArchive, AStoredPasswordComesBackByteForByteInBothFileEncodings)
{
    // Every byte value, passwords with accented letters, and passwords whose
    // cipher holds a NUL, a line break, a trailing blank or a code-page gap.
    QList<QByteArray> ciphers;
    for (const QByteArray& pw :
         {QByteArray("Séçret"), cp1252::fromUnicode(u"Ünïcödé€"), QByteArray("abc")})
        ciphers.append(encipherText(pw, packFixedKey()));
    ciphers.append(QByteArray("a\0b", 3));
    ciphers.append(QByteArray("line\r\nbreak"));
    ciphers.append(QByteArray("ends in blank "));
    ciphers.append(QByteArray("\x81\x8D\x8F\x90\x9D"));
    ciphers.append(QByteArray("\"quoted\""));
    // The bytes 1 to 126 in order, of which the first 120 form one more cipher.
    QByteArray all;
    for (int b = 1; b < 127; ++b)
        all.append(char(b));
    ciphers.append(all.left(120));

    // Each cipher is written into a file that already has content in one of the two encodings
    // named in the trailing comment, so the round trip is checked in both.
    for (const char* start : {"[Other]\r\nx=1\r\n", "[Other]\r\nx=\xE8\r\n"}) { // UTF-8, then 1252
        for (const QByteArray& cipher : ciphers) {
            SCOPED_TRACE(cipher.toHex().toStdString());
            TempFolder dir;
            const QString path = dir.filePath(QStringLiteral("Parvela.ini"));
            ASSERT_TRUE(writeFile(path, start));
            ProfileFile file(path);
            QString error;
            ASSERT_TRUE(file.write(QStringLiteral("NetArchive"), QStringLiteral("p.wlp"),
                                   netArchiveValue(true, cipher), &error))
                << error.toStdString();
            const QByteArray bytes = readFile(path);
            // No NUL and exactly four line feeds: the two lines already there, the new section
            // header and the single p.wlp line. This holds even when the cipher itself contains a
            // NUL or a line break.
            EXPECT_EQ(bytes.count('\0'), 0);
            EXPECT_EQ(bytes.count('\n'), 4);
            // Reading the value back and taking its password must return the cipher byte for byte.
            EXPECT_EQ(netArchivePassword(ProfileFile(path).read(u"NetArchive", u"p.wlp")), cipher);
        }
    }
    // An unused pack is stored as "0" even with a password, and an in-use pack without one as "1",
    // from which no password is read back.
    EXPECT_EQ(netArchiveValue(false, "x"), QStringLiteral("0"));
    EXPECT_EQ(netArchiveValue(true, {}), QStringLiteral("1"));
    EXPECT_TRUE(netArchivePassword(u"1").isEmpty());
}
