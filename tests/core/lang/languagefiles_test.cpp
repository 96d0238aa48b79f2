// SPDX-License-Identifier: GPL-3.0-or-later

// Language files: which are listed and where each is found, what one gives,
// the first start's choice, the choice remembered at once, and the files
// shipped with the program.

#include "core/lang/failuretext.h"
#include "core/lang/languagefiles.h"
#include "core/lang/tessorintexts.h"

#include "core/settings/profile.h"
#include "core/settings/settingsmodel.h"
#include "core/util/cp1252.h"
#include "support/testfiles.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

QStringList namesOf(const QList<LanguageFile>& files)
{
    QStringList names;
    for (const LanguageFile& f : files)
        names.append(f.fileName);
    return names;
}

QStringList captionsOf(const QList<LanguageFile>& files)
{
    QStringList captions;
    for (const LanguageFile& f : files)
        captions.append(f.caption);
    return captions;
}

QProcessEnvironment localeEnv(std::initializer_list<std::pair<const char*, const char*>> vars)
{
    QProcessEnvironment env;
    for (const auto& [name, value] : vars)
        env.insert(QString::fromLatin1(name), QString::fromUtf8(value));
    return env;
}

class LanguageFilesTest : public ::testing::Test
{
protected:
    QString appFolder() const { return dir.filePath(QStringLiteral("home")) + u'/'; }
    QString installed() const { return dir.filePath(QStringLiteral("share/parvela")) + u'/'; }
    // ASSERT_TRUE inside a void helper ends only this helper on failure, not the calling test, so
    // a failed write shows up here and the test goes on to fail at its own checks.
    void put(const QString& folder, const char* name, const QByteArray& bytes)
    {
        ASSERT_TRUE(writeFile(folder + QString::fromUtf8(name), bytes));
    }
    // The user folder is passed first and the installed one second; the tests below expect a file
    // in the first folder to hide a same-named file in the second.
    LanguageFiles files() const { return LanguageFiles({appFolder(), installed()}); }

    // Each test gets its own temporary folder, holding "home" as the user folder and
    // "share/parvela" as the installed one, both given with a trailing slash so a file name can be
    // appended directly.
    TempFolder dir;
};

TEST_F(LanguageFilesTest, TheMenuListsBothFoldersInNameOrderAndTheUsersFileHidesAnInstalledOne)
{
    put(appFolder(), "english.lang", "[Language]\r\nLang=english (mine)\r\n");
    put(appFolder(), "Zulu.lang", "[Language]\r\nLang=isiZulu\r\n");
    // A name starting with a dot is expected to stay off the menu, and so is a file whose ending
    // is not ".lang".
    put(appFolder(), ".hidden.lang", "[Language]\r\nLang=hidden\r\n");
    put(appFolder(), "notes.txt", "[Language]\r\nLang=text\r\n");
    put(installed(), "english.lang", "[Language]\r\nLang=english\r\n");
    put(installed(), "deutsch.lang", "[Language]\r\nLang=deutsch\r\n");
    // The ending is matched without regard to case, and a file with no "Language" section is still
    // listed, with an empty caption.
    put(installed(), "Basque.LANG", "[Menu]\r\nMain1=&Aldatu\r\n"); // no "Language"

    const QList<LanguageFile> list = files().list();
    // The order ignores case: B, d, e, Z gives Basque, deutsch, english, Zulu, although a plain
    // code-point sort would put the capitals first.
    EXPECT_EQ(namesOf(list),
              (QStringList{"Basque.LANG", "deutsch.lang", "english.lang", "Zulu.lang"}));
    EXPECT_EQ(captionsOf(list), (QStringList{"", "deutsch", "english (mine)", "isiZulu"}));
    // list[2] is english.lang, and its path is the user folder's copy, so the installed copy with
    // the caption "english" is hidden.
    EXPECT_EQ(list[2].path, appFolder() + "english.lang");
    EXPECT_EQ(files().pathOf("english.lang"), appFolder() + "english.lang");
    EXPECT_EQ(files().pathOf("deutsch.lang"), installed() + "deutsch.lang");
    EXPECT_EQ(files().pathOf("klingon.lang"), QString());
    // Only a plain file name: nothing outside the two folders is read.
    put(dir.path() + u'/', "outside.lang", "[Language]\r\nLang=x\r\n");
    // Parent references, an empty name and ".." all give an empty path, even though outside.lang
    // really exists just above the user folder.
    for (const char* name : {"../outside.lang", "../../outside.lang", "", ".."})
        EXPECT_EQ(files().pathOf(QString::fromUtf8(name)), QString()) << name;
    // With no folders at all the listing is empty rather than failing.
    EXPECT_TRUE(LanguageFiles(QStringList()).list().isEmpty());
}

TEST_F(LanguageFilesTest, ATextIsReadKeyByKeyWithItsLineBreaksAndItsCodePage)
{
    // Each case gives the raw bytes of a file and the key/value pairs expected from its Main and
    // Menu sections; anything not listed must be absent from the hashes.
    const struct
    {
        const char* name;
        QByteArray bytes;
        QHash<QString, QString> main;
        QHash<QString, QString> menu;
    } cases[] = {
        {"full.lang",
         "[Main]\r\nlblTIT0=Quelle\r\nchkAUTOmt=Automatisch\r\nchkAUTOms=Erste "
         "Zeile.\xC2\xA7Zweite Zeile.\r\nunknownKey=ignored\r\n[Menu]\r\nMain6=&Beenden\r\n",
         {{"lblTIT0", "Quelle"},
          {"chkAUTOmt", "Automatisch"},
          {"chkAUTOms", "Erste Zeile.\nZweite Zeile."}},
         {{"Main6", "&Beenden"}}},
        // Only "Menu": nothing for the window.
        {"menuonly.lang",
         "[Menu]\r\nMain1=&Change the desktop\r\nFolder1=&Add\r\n",
         {},
         {{"Main1", "&Change the desktop"}, {"Folder1", "&Add"}}},
        // An empty value is no value; a key of another section is not read.
        {"gaps.lang", "[Main]\r\nlblTIT1=\r\nlblTIT2=  \r\n[Menu]\r\nlblTIT3=menu\r\n", {}, {}},
        // Made on Windows: Windows-1252 bytes, accented texts.
        {"francais.lang",
         "[Main]\r\ncaleMESI=p\xE9riode :\r\ncmdSAVEset=param\xE8tres\xA7\xE0 "
         "garder\r\n[Menu]\r\nMain5=\xC0 p&ropos...\r\n",
         {{"caleMESI", QString::fromUtf8("période :")},
          {"cmdSAVEset", QString::fromUtf8("paramètres\nà garder")}},
         {{"Main5", QString::fromUtf8("À p&ropos...")}}},
    };
    // Every case is written into the user folder and read back by its full path, so no folder
    // lookup takes part.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        put(appFolder(), c.name, c.bytes);
        // In full.lang the UTF-8 section sign (C2 A7) becomes "\n", and the key that no caption
        // uses is dropped; in francais.lang single bytes are taken as Windows-1252, where A7 alone
        // is the section sign.
        const LanguageTexts texts = readLanguageTexts(appFolder() + QString::fromUtf8(c.name));
        EXPECT_EQ(texts.main, c.main);
        EXPECT_EQ(texts.menu, c.menu);
    }
    const LanguageTexts full = readLanguageTexts(appFolder() + "full.lang");
    // The hover texts pair keys that share a stem: chkAUTOmt gives the title and chkAUTOms the
    // text of "chkAUTO"; full.lang has just that one pair, hence a size of 1.
    const HoverTexts hover = full.hoverTexts();
    ASSERT_EQ(hover.size(), 1);
    EXPECT_EQ(hover.value("chkAUTO").title, "Automatisch");
    EXPECT_EQ(hover.value("chkAUTO").text, "Erste Zeile.\nZweite Zeile.");
}

TEST_F(LanguageFilesTest, ALoadRemembersTheChoiceAtOnceAndAVanishedFileChangesNothing)
{
    put(installed(), "english.lang", "[Language]\r\nLang=english\r\n[Main]\r\ncmdNET=web page\r\n");
    const QString settingsPath = appFolder() + "Parvela.ini";
    // The settings file already holds another section, so the check below shows that it is kept
    // and the Language section is added after it.
    ASSERT_TRUE(writeFile(settingsPath, "[Internet]\r\nhomeURL=https://example.org/\r\n"));
    ProfileFile settingsFile(settingsPath);
    SettingsModel model;

    // The result is empty when the file cannot be loaded; on success the choice is put in the
    // model and written to the settings file straight away.
    const std::optional<LanguageTexts> texts =
        loadLanguage("english.lang", files(), model, settingsFile);
    ASSERT_TRUE(texts.has_value());
    EXPECT_EQ(texts->mainText("cmdNET"), "web page");
    EXPECT_EQ(model.currentLanguage(), "english.lang");
    // Compared byte for byte: the CRLF line ends and the earlier section survive unchanged, and
    // "Current" holds the file name, not its path.
    EXPECT_EQ(
        readFile(settingsPath),
        "[Internet]\r\nhomeURL=https://example.org/\r\n[Language]\r\nCurrent=english.lang\r\n");

    // A snapshot of the file, so the loop can prove that a failed load writes nothing.
    const QByteArray before = readFile(settingsPath);
    // One name that exists in neither folder and one that tries to leave them; both must fail like
    // an unknown name.
    for (const char* gone : {"deutsch.lang", "../english.lang"}) {
        // EXPECT_FALSE on the optional passes only when it holds no value.
        EXPECT_FALSE(loadLanguage(QString::fromUtf8(gone), files(), model, settingsFile));
        // A failed load also leaves the model's current language at the earlier choice.
        EXPECT_EQ(model.currentLanguage(), "english.lang");
        EXPECT_EQ(readFile(settingsPath), before);
    }
}

TEST(FirstStartLanguage, TheLocalesLanguageElseEnglish)
{
    // Only the file names matter for this choice; path and caption are left empty.
    const QList<LanguageFile> shipped = {{"deutsch.lang", {}, {}},  {"english.lang", {}, {}},
                                         {"espanol.lang", {}, {}},  {"francais.lang", {}, {}},
                                         {"italiano.lang", {}, {}}, {"mine.lang", {}, {}}};
    const struct
    {
        QProcessEnvironment env;
        const char* chosen;
    } cases[] = {
        {localeEnv({{"LANG", "de_AT.UTF-8"}}), "deutsch.lang"},
        {localeEnv({{"LANG", "fr_CA"}}), "francais.lang"},
        {localeEnv({{"LANG", "es_ES.UTF-8@euro"}}), "espanol.lang"},
        // LC_ALL wins over LC_MESSAGES, which wins over LANG.
        {localeEnv({{"LC_ALL", "en_GB.UTF-8"}, {"LC_MESSAGES", "de_DE"}, {"LANG", "es_ES"}}),
         "english.lang"},
        {localeEnv({{"LC_MESSAGES", "de_DE"}, {"LANG", "es_ES"}}), "deutsch.lang"},
        {localeEnv({{"LC_ALL", ""}, {"LANG", "en_US.UTF-8"}}), "english.lang"},
        // No language of ours, or none at all: English.
        {localeEnv({{"LANG", "pt_BR.UTF-8"}}), "english.lang"},
        {localeEnv({{"LANG", "C.UTF-8"}}), "english.lang"},
        {localeEnv({{"LC_ALL", "POSIX"}}), "english.lang"},
        {localeEnv({}), "english.lang"},
    };
    // The trace prints the environment of a failing case, since the table itself has no names.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.env.toStringList().join(u' ').toStdString());
        // The codeset and modifier are ignored: "es_ES.UTF-8@euro" still picks espanol.lang, and
        // an empty LC_ALL counts as unset, so LANG decides.
        EXPECT_EQ(firstStartLanguage(c.env, shipped), QString::fromUtf8(c.chosen));
    }
    // The locale's file must be there; without English, Italian; without
    // either there is no choice.
    EXPECT_EQ(firstStartLanguage(localeEnv({{"LANG", "de_DE"}}),
                                 {{"italiano.lang", {}, {}}, {"english.lang", {}, {}}}),
              "english.lang");
    EXPECT_EQ(firstStartLanguage(localeEnv({{"LANG", "de_DE"}}), {{"italiano.lang", {}, {}}}),
              "italiano.lang");
    // With neither English nor Italian, and no file for the locale, the result is an empty string.
    EXPECT_EQ(firstStartLanguage(localeEnv({{"LANG", "pt_PT"}}), {{"mine.lang", {}, {}}}),
              QString());
}

TEST(InstalledDataFolders, BesideTheExecutableAndInTheSourcesForABuild)
{
    // The first argument is the executable's folder; the data folder is its parent plus
    // "share/parvela", so "/usr/bin" gives "/usr/share/parvela/".
    EXPECT_EQ(installedDataFolders("/usr/bin", "/home/me/src/build", "/home/me/src/data"),
              QStringList{"/usr/share/parvela/"});
    // An executable inside the build folder gets the sources' data folder as well, listed second,
    // after the folder derived from its own place.
    EXPECT_EQ(installedDataFolders("/home/me/src/build/apps/parvela", "/home/me/src/build",
                                   "/home/me/src/data"),
              (QStringList{"/home/me/src/build/apps/share/parvela/", "/home/me/src/data/"}));
    // A build folder's neighbour with a longer name is not inside it.
    EXPECT_EQ(
        installedDataFolders("/home/me/src/build2/bin", "/home/me/src/build", "/home/me/src/data"),
        QStringList{"/home/me/src/build2/share/parvela/"});
}

// ------------------------------------------------------------ shipped files

const QString ShippedFolder = QStringLiteral(PARVELA_SOURCE_DIR "/data/");

// The access key of a menu caption: the character after a single "&".
QChar accessKey(const QString& caption)
{
    // The loop stops one character before the end, since a trailing "&" marks nothing.
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] == u'&') {
            // A doubled "&&" stands for a literal ampersand and is stepped over: in "Save &&
            // &Quit" the first pair is skipped and the key is 'q'.
            if (caption[i + 1] != u'&')
                return caption[i + 1].toCaseFolded();
            ++i;
        }
    }
    // A caption without a single "&" gives a null QChar, which the test below reports as a missing
    // key.
    return {};
}

TEST(ShippedLanguageFiles, EveryFileHoldsEveryKeyAndKeepsItsAccessKeysApart)
{
    // Lists only the data folder of the sources, so the check covers exactly the files that are
    // shipped.
    const QList<LanguageFile> shipped = LanguageFiles({ShippedFolder}).list();
    ASSERT_EQ(namesOf(shipped), (QStringList{"deutsch.lang", "english.lang", "espanol.lang",
                                             "francais.lang", "italiano.lang"}));
    for (const LanguageFile& file : shipped) {
        SCOPED_TRACE(file.fileName.toStdString());
        // Shipped files must be UTF-8, although the reader also accepts Windows-1252.
        EXPECT_TRUE(isValidUtf8(readFile(file.path)));
        EXPECT_FALSE(file.caption.isEmpty());

        const LanguageTexts texts = readLanguageTexts(file.path);
        // Every key that the program reads from the Main section: captions, messages, failure
        // texts, and both keys of each hover.
        QStringList mainKeys =
            languagekeys::captions() + languagekeys::messages() + languagekeys::failures();
        for (const languagekeys::Hover& h : languagekeys::hovers())
            mainKeys << h.textKey << h.titleKey;
        for (const QString& key : mainKeys)
            EXPECT_FALSE(texts.mainText(key).isEmpty()) << "Main/" << key.toStdString();
        for (const QString& key : languagekeys::menu())
            EXPECT_FALSE(texts.menuText(key).isEmpty()) << "Menu/" << key.toStdString();
        // The Calendario section has no field in LanguageTexts, so each key is read on its own
        // from the file.
        for (const QString& key : languagekeys::calendar())
            EXPECT_FALSE(readLanguageValue(u"Calendario", key, file.path).isEmpty())
                << "Calendario/" << key.toStdString();
        for (const QString& key : languagekeys::about())
            EXPECT_FALSE(texts.aboutText(key).isEmpty()) << "About/" << key.toStdString();
        // Tessorin's texts come from the same file but through their own reader.
        const QHash<QString, QString> tessorin = tessorintexts::read(file.path);
        for (const QString& key : tessorintexts::keys())
            EXPECT_FALSE(tessorin.value(key).isEmpty()) << "Tessorin/" << key.toStdString();
        // The language of Qt's own dialogs: the file's own.
        EXPECT_EQ(texts.locale, file.fileName.left(2) == "en"   ? "en"
                                : file.fileName.left(2) == "it" ? "it"
                                : file.fileName.left(2) == "de" ? "de"
                                : file.fileName.left(2) == "fr" ? "fr"
                                                                : "es");

        // A balloon breaks its lines where the text says; none is wider than
        // the settings window.
        for (const languagekeys::Hover& h : languagekeys::hovers()) {
            // Each line counts as one piece between "\n" breaks; 80 characters is the limit the
            // test sets.
            for (const QString& line : texts.mainText(h.textKey).split(u'\n'))
                EXPECT_LE(line.size(), 80) << h.textKey.toStdString() << ": " << line.toStdString();
        }

        // Within one menu, and among Tessorin's buttons, every entry has its
        // own access key.
        const QList<QStringList> menus = {
            {"Main1", "Main2", "Main7", "Prefer1", "Prefer2", "Main3", "Main4", "Main5", "Main6"},
            {"Folder1", "Folder2"},
            {"Preview1"},
            {"Command2", "Command3", "Command4", "Command6"}};
        // The set starts empty for each menu, so the same key may appear in different menus.
        for (const QStringList& menu : menus) {
            QSet<QChar> keys;
            for (const QString& item : menu) {
                // Items beginning with 'C' are Tessorin's Command buttons and are looked up in its
                // texts; all others come from the Menu section.
                const QString caption =
                    item.startsWith(u'C') ? tessorin.value(item) : texts.menuText(item);
                const QChar key = accessKey(caption);
                // On Tessorin's buttons, whose access keys are always
                // underlined, a small letter that reaches below the line
                // reads as another one: "[&quit]" as "[guit]".
                const qsizetype amp = caption.indexOf(u'&');
                EXPECT_FALSE(item.startsWith(u'C') && amp >= 0 &&
                             QStringLiteral("gjpqy").contains(caption.at(amp + 1)))
                    << item.toStdString() << ": " << caption.toStdString();
                // Every entry needs an access key; the null QChar from accessKey fails here.
                EXPECT_FALSE(key.isNull()) << item.toStdString() << " has no access key";
                EXPECT_FALSE(keys.contains(key)) << item.toStdString() << ": access key "
                                                 << QString(key).toStdString() << " is taken";
                // The key is recorded only after both checks, so the first entry that uses it is
                // never the one reported.
                keys.insert(key);
            }
        }
    }
}

} // namespace

// Section and key are matched without regard to case: "messages" and "MSG" find "[Messages]" and
// "msg".
TEST(LangRead, SectionSignBecomesALineBreakInEitherEncoding)
{
    TempFolder dir;
    const QString utf8 = dir.filePath(QStringLiteral("it.lang"));
    const QString ansi = dir.filePath(QStringLiteral("old.lang"));
    ASSERT_TRUE(writeFile(utf8, "[Messages]\r\nmsg=prima\xC2\xA7seconda \xC3\xA8\r\n"));
    ASSERT_TRUE(writeFile(ansi, "[Messages]\r\nmsg=prima\xA7seconda \xE8\r\n"));
    // Unlike LanguageTexts, which gives "\n", this reader turns the section sign into "\r\n"; the
    // accented e is the same in both encodings.
    const QString expected = QStringLiteral("prima\r\nseconda \u00E8");
    EXPECT_EQ(readLanguageValue(u"messages", u"MSG", utf8), expected);
    EXPECT_EQ(readLanguageValue(u"messages", u"MSG", ansi), expected);
    // An unknown key and a missing file both give an empty string rather than an error.
    EXPECT_EQ(readLanguageValue(u"messages", u"none", ansi), QString());
    EXPECT_EQ(readLanguageValue(u"messages", u"msg", dir.filePath(QStringLiteral("missing.lang"))),
              QString());
}
