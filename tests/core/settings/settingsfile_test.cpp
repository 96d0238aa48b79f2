// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/settings/settingsfile.h"

#include "core/settings/picturesfolder.h"
#include "core/settings/settingsmodel.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

// Reads a fixture INI from the source tree and replaces every "@DIR@" with the temp folder's path,
// so the expected files can name absolute folders that differ on each run.
QByteArray fixture(const QString& name, const QString& dir)
{
    QByteArray bytes =
        readFile(QStringLiteral(PARVELA_SOURCE_DIR "/tests/core/settings/fixtures/") + name);
    bytes.replace("@DIR@", dir.toUtf8());
    return bytes;
}

// A value the key accepts that is not its default.
int notTheDefault(const SettingKey& key)
{
    // When the default is the top of the range the low end is taken, otherwise the high end: low
    // 0, high 3, default 3 gives 0, and default 1 gives 3. The result differs from the default
    // only when low and high differ.
    return key.defaultNumber == key.high ? key.low : key.high;
}

std::string nameOf(const SettingKey& key)
{
    // Gives "Section/Name" for use in assertion messages only.
    return QString(key.section.toString() + u'/' + key.name.toString()).toStdString();
}

} // namespace

TEST(SettingsFile, FirstStartLeavesOnlyTheHomeAddress)
{
    // There is no Parvela.ini in the new folder, so this is the first start: the load writes the
    // home address and nothing else, and every other value keeps its default.
    TempFolder dir;
    ProfileFile file(dir.filePath(QStringLiteral("Parvela.ini")));
    SettingsModel m;
    loadSettingsFile(m, file);
    // The whole file must be one section with one key, and each line must end in CRLF.
    EXPECT_EQ(readFile(file.path()), "[Internet]\r\nhomeURL=" + defaultHomeUrl().toUtf8() + "\r\n");
    EXPECT_TRUE(defaultHomeUrl().endsWith(QStringLiteral("/wallpapers/")));
    EXPECT_FALSE(m.autoEnabled());
    // The interval in minutes is the index plus one, so the default index 9 gives 10.
    EXPECT_EQ(m.minutesIndex(), 9);
    EXPECT_EQ(m.changeMinutes(), 10);
    EXPECT_FALSE(m.random());
    EXPECT_FALSE(m.fromTheNet());
    EXPECT_FALSE(m.saveFromTheNet());
    EXPECT_FALSE(m.changeOnRun());
    EXPECT_FALSE(m.closeOnChange());
    EXPECT_EQ(m.desktopMode(), 3);
    EXPECT_FALSE(m.dualScreen());
    EXPECT_FALSE(m.saveName());
    EXPECT_FALSE(m.calendarInsert());
    EXPECT_EQ(m.monthsIndex(), 1);
    EXPECT_EQ(m.captionPosition(), 3);
    EXPECT_TRUE(m.folders().isEmpty());
    EXPECT_TRUE(m.currentLanguage().isEmpty());
}

TEST(SettingsFile, ReadRules)
{
    // Each case writes a single key into an otherwise empty file and checks the loaded model with
    // its predicate. The lambdas take auto parameters, so each generic lambda converts to the
    // std::function. The expected results depend on the exact text: "12abc" keeps its leading 12,
    // "2.5" gives 2, "abc" gives 0, while an index out of range such as "60" or "-2", or a choice
    // written as "1.0", falls back to the key's default.
    const struct
    {
        const char* section;
        const char* key;
        const char* value;
        std::function<bool(const SettingsModel&)> check;
    } cases[] = {
        {"Auto", "FromTheNet", "false", [](auto& m) { return m.fromTheNet(); }},
        {"Auto", "FromTheNet", "False", [](auto& m) { return !m.fromTheNet(); }},
        {"Auto", "FromTheNet", "0", [](auto& m) { return !m.fromTheNet(); }},
        {"Auto", "FromTheNet", "True", [](auto& m) { return m.fromTheNet(); }},
        {"Auto", "Enabled", "yes", [](auto& m) { return m.autoEnabled(); }},
        {"Auto", "Enabled", "0", [](auto& m) { return !m.autoEnabled(); }},
        {"Auto", "Minutes", "-1",
         [](auto& m) { return m.minutesIndex() == -1 && m.changeMinutes() == 15; }},
        {"Auto", "Minutes", "12abc", [](auto& m) { return m.minutesIndex() == 12; }},
        {"Auto", "Minutes", "2.5", [](auto& m) { return m.minutesIndex() == 2; }},
        {"Auto", "Minutes", "abc", [](auto& m) { return m.minutesIndex() == 0; }},
        {"Auto", "Minutes", "60", [](auto& m) { return m.minutesIndex() == 9; }},
        {"Auto", "Minutes", "-2", [](auto& m) { return m.minutesIndex() == 9; }},
        {"Calendar", "Months", "0", [](auto& m) { return m.monthsIndex() == 0; }},
        {"Calendar", "Months", "11", [](auto& m) { return m.monthsIndex() == 11; }},
        {"Calendar", "Months", "12", [](auto& m) { return m.monthsIndex() == 1; }},
        {"Mode", "DesktopMode", "0", [](auto& m) { return m.desktopMode() == 0; }},
        {"Mode", "DesktopMode", "2", [](auto& m) { return m.desktopMode() == 2; }},
        {"Mode", "DesktopMode", "7", [](auto& m) { return m.desktopMode() == 3; }},
        {"Mode", "DesktopMode", "1.0", [](auto& m) { return m.desktopMode() == 3; }},
        {"Language", "Current", "English.lang",
         [](auto& m) { return m.currentLanguage() == QStringLiteral("English.lang"); }},
    };
    // All cases share one folder. Each case overwrites the same case.ini and loads it into a fresh
    // model, so no value carries over from the case before.
    TempFolder dir;
    for (const auto& c : cases) {
        const QString path = dir.filePath(QStringLiteral("case.ini"));
        // The file for the Minutes case "12abc" reads "[Auto]\r\nMinutes=12abc\r\n".
        ASSERT_TRUE(writeFile(path, QByteArray("[") + c.section + "]\r\n" + c.key + "=" + c.value +
                                        "\r\n"));
        ProfileFile file(path);
        SettingsModel m;
        loadSettingsFile(m, file);
        EXPECT_TRUE(c.check(m)) << c.section << "/" << c.key << "=" << c.value;
    }
}

TEST(SettingsFile, SaveWritesEveryKeyInOrderAndKeepsStaleOnes)
{
    TempFolder dir;
    // The "sea", "hills" and "stale" folders are made on disk before the fixture names them, so
    // the load can find them.
    for (const char* folder : {"sea", "hills", "stale"})
        ASSERT_TRUE(QDir(dir.path()).mkdir(QString::fromUtf8(folder)));
    const QString path = dir.filePath(QStringLiteral("Parvela.ini"));
    ASSERT_TRUE(writeFile(path, fixture(QStringLiteral("settings_before.ini"), dir.path())));

    ProfileFile file(path);
    SettingsModel m;
    loadSettingsFile(m, file);
    ASSERT_EQ(m.folders().size(), 2); // "gone" does not exist; "stale" is past Number
    EXPECT_EQ(m.folders()[0].path, dir.path() + QStringLiteral("/sea"));
    EXPECT_TRUE(m.folders()[0].checked);
    EXPECT_FALSE(m.folders()[1].checked);
    EXPECT_TRUE(m.autoEnabled());
    EXPECT_EQ(m.changeMinutes(), 30);
    EXPECT_TRUE(m.fromTheNet());
    EXPECT_EQ(m.monthsIndex(), 0);
    EXPECT_EQ(m.homeUrl(), QStringLiteral("http://example.org/wallpapers/"));

    // The packs are set after the load, so the saved file must match the after-save fixture byte
    // for byte. That fixture includes the folder entry past Number, which the save leaves in
    // place.
    m.setNetArchive(
        {{QStringLiteral("sea.wlp"), false, {}}, {QStringLiteral("hills.wlp"), true, {}}});
    QString error;
    // When the save fails, error holds the reason, and the assertion prints it.
    ASSERT_TRUE(saveSettingsFile(m, file, &error)) << error.toStdString();
    EXPECT_EQ(readFile(path), fixture(QStringLiteral("settings_after_save.ini"), dir.path()));

    // Loading what was saved gives the same settings back.
    SettingsModel again;
    loadSettingsFile(again, file);
    EXPECT_EQ(settingsFileEntries(again).size(),
              settingsFileEntries(m).size() - 2); // packs come from disk
    EXPECT_EQ(again.folders().size(), 2);
    EXPECT_EQ(again.changeMinutes(), 30);
}

// Every key the table declares, set away from its default, saved and loaded
// into a fresh model.
TEST(SettingsFile, EveryKeyComesBackFromTheFile)
{
    TempFolder dir;
    for (const char* folder : {"sea", "hills"})
        ASSERT_TRUE(QDir(dir.path()).mkdir(QString::fromUtf8(folder)));
    ProfileFile file(dir.filePath(QStringLiteral("Parvela.ini")));
    // Saves m and then writes by hand the text keys that the load reads but the save skips, so
    // every loaded key is in the file. Only then does it load into back. An ASSERT inside the
    // lambda returns from the lambda alone, so after a failed save the load is skipped and the
    // checks that follow fail.
    auto saveAndLoad = [&](SettingsModel& m, SettingsModel& back) {
        QString error;
        ASSERT_TRUE(saveSettingsFile(m, file, &error)) << error.toStdString();
        // Keys a save does not write reach the file by other ways.
        for (const SettingKey& key : settingKeys()) {
            // These are the keys that are read but never written by a save, and only the ones that
            // hold text.
            if (key.loaded() && !key.saved() && key.holdsText()) {
                ASSERT_TRUE(
                    file.write(key.section.toString(), key.name.toString(), m.text(key.field)));
            }
        }
        loadSettingsFile(back, file);
    };

    SettingsModel m;
    // Every key is moved off its default. Each list gets two entries with only one of them ticked,
    // each text gets a string tagged with its key name, and each number gets notTheDefault.
    for (const SettingKey& key : settingKeys()) {
        switch (key.kind) {
        case SettingKind::FolderList:
            m.setFolders({{dir.filePath(QStringLiteral("sea")), false, {}},
                          {dir.filePath(QStringLiteral("hills")), true, {}}});
            break;
        case SettingKind::PackList:
            m.setNetArchive({{QStringLiteral("sea.wlp"), true, "k3y"},
                             {QStringLiteral("hills.wlp"), false, {}}});
            break;
        case SettingKind::Text:
            m.setText(key.field, QStringLiteral("not the default ") + key.name.toString());
            break;
        default:
            m.setNumber(key.field, notTheDefault(key));
            // Fails and names the key when the setter keeps the default, for example when the
            // range has a single value or the setter refuses the value.
            ASSERT_NE(m.number(key.field), key.defaultNumber) << nameOf(key);
        }
    }
    SettingsModel back;
    // back starts away from the caption default. The check for keys that are not in the file can
    // then only pass if the load itself reset them.
    back.setCaptionPosition(0);
    saveAndLoad(m, back);
    for (const SettingKey& key : settingKeys()) {
        if (key.store == SettingStore::NotInFile) {
            EXPECT_EQ(back.number(key.field), key.defaultNumber) << nameOf(key);
        } else if (key.kind == SettingKind::FolderList) {
            EXPECT_EQ(back.folders(), m.folders());
        } else if (key.kind == SettingKind::PackList) {
            // Packs are checked in the file and not in back. A pack line is stored as its use mark
            // followed by its key: "1k3y" for the used pack whose key is "k3y", and "0" for the
            // unused pack that has no key.
            EXPECT_EQ(file.read(key.section, u"sea.wlp"), QStringLiteral("1k3y"));
            EXPECT_EQ(file.read(key.section, u"hills.wlp"), QStringLiteral("0"));
        } else if (key.holdsText()) {
            EXPECT_EQ(back.text(key.field), m.text(key.field)) << nameOf(key);
        } else {
            EXPECT_EQ(back.number(key.field), m.number(key.field)) << nameOf(key);
        }
    }

    // Then both ends of every range, all keys at once.
    for (int round = 0; round < 4; ++round) {
        for (const SettingKey& key : settingKeys()) {
            if (key.holdsNumber() && key.saved())
                m.setNumber(key.field, round < 2 ? key.low + round : key.high - (3 - round));
        }
        // Each round loads into a fresh model, so a value that fails to load cannot pass by being
        // left over from the round before.
        SettingsModel again;
        saveAndLoad(m, again);
        for (const SettingKey& key : settingKeys()) {
            if (key.holdsNumber() && key.saved()) {
                EXPECT_EQ(again.number(key.field), m.number(key.field))
                    << nameOf(key) << " round " << round;
            }
        }
    }
}

// Text that is not a valid value of a ranged key loads as that key's default,
// whatever the model held before.
TEST(SettingsFile, ValuesOutsideAKeysRangeLoadAsItsDefault)
{
    TempFolder dir;
    const QString path = dir.filePath(QStringLiteral("case.ini"));
    int checked = 0;
    for (const SettingKey& key : settingKeys()) {
        // Only Index and Choice keys that the load reads are tried. Every other kind is skipped.
        const bool index = key.kind == SettingKind::Index;
        if (!key.loaded() || (!index && key.kind != SettingKind::Choice))
            continue;
        const QString other = QString::number(notTheDefault(key));
        // The bad texts are: empty, one below low, one above high, one above high with letters
        // after it, and two numbers too large for an int. For a range of 0 to 9 these include
        // "-1", "10" and "10abc".
        QStringList bad = {QString(),
                           QString::number(key.low - 1),
                           QString::number(key.high + 1),
                           QString::number(key.high + 1) + QStringLiteral("abc"),
                           QStringLiteral("99999999999"),
                           QStringLiteral("-99999999999")};
        // Index keys read the text's leading number ("abc" is 0); a choice is
        // taken only as it is written.
        if (!index)
            bad << QStringLiteral("x") << other + u".0" << u'0' + other << u'+' + other;
        for (const QString& value : bad) {
            const QByteArray line = key.name.toUtf8() + '=' + value.toUtf8();
            ASSERT_TRUE(writeFile(path, '[' + key.section.toUtf8() + "]\r\n" + line + "\r\n"));
            ProfileFile file(path);
            SettingsModel m;
            // The model is set to a value other than the default before the load. Reaching the
            // default then proves the load wrote it, rather than leaving what was there.
            m.setNumber(key.field, notTheDefault(key));
            loadSettingsFile(m, file);
            EXPECT_EQ(m.number(key.field), key.defaultNumber)
                << nameOf(key) << "=" << value.toStdString();
            ++checked;
        }
    }
    // At least one key must have been tried, so the test cannot pass with nothing checked.
    EXPECT_GT(checked, 0);
}

TEST(SettingsFile, LoadAndSaveLeaveNoUnsavedChangesButAFailedSaveDoes)
{
    TempFolder dir;
    const QString path = dir.filePath(QStringLiteral("Parvela.ini"));
    ASSERT_TRUE(writeFile(path, "[Auto]\r\nEnabled=1\r\nMinutes=29\r\n"));
    SettingsModel m;
    // The model is marked unsaved before any load, and the load must clear that mark.
    m.setRandom(true);
    ASSERT_TRUE(m.hasUnsavedChanges());
    ProfileFile file(path);
    loadSettingsFile(m, file);
    EXPECT_FALSE(m.hasUnsavedChanges()) << "a load is what the file holds";

    m.setCalendarInsert(true);
    ASSERT_TRUE(m.hasUnsavedChanges());
    QString error;
    ASSERT_TRUE(saveSettingsFile(m, file, &error)) << error.toStdString();
    EXPECT_FALSE(m.hasUnsavedChanges());

    // A folder where the file should be: the save fails and the change stays unsaved.
    m.setCalendarInsert(false);
    // Building the ProfileFile writes nothing, so the folder can be made at that path afterwards.
    // Any save to that path then fails.
    ProfileFile blocked(dir.filePath(QStringLiteral("blocked")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("blocked")));
    EXPECT_FALSE(saveSettingsFile(m, blocked, &error));
    // A failed save keeps the unsaved mark, so the change is not lost.
    EXPECT_TRUE(m.hasUnsavedChanges());
}

namespace {

// A user's home with a "user-dirs.dirs" of the test's own.
struct UserHome
{
    // dir is declared first, so it is built before home and config use it in their initializers.
    TempFolder dir;
    QString home = dir.filePath(QStringLiteral("home"));
    QString config = dir.filePath(QStringLiteral("config"));

    QProcessEnvironment environment() const
    {
        // The environment holds HOME and XDG_CONFIG_HOME and nothing else, so the lookup sees no
        // other variable from the test process.
        QProcessEnvironment env;
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        return env;
    }
    bool addPicture(const QString& folder) const
    {
        // The picture goes into a subfolder that the tests never make, so a true result depends on
        // writeFile making any missing folders.
        return writeFile(home + u'/' + folder + QStringLiteral("/shot.jpg"), "x");
    }
};

} // namespace

TEST(PicturesFolder, UserDirsNameItAndHomePicturesIsTheFallback)
{
    // The cases cover a plain $HOME path, the ${HOME} form after other lines, escaped quotes
    // inside the value, paths that point at the home itself (which switches the folder off), a
    // relative path, a file with no pictures line, and no file at all.
    const struct
    {
        const char* line;   // of user-dirs.dirs; null: no such file
        const char* folder; // under the home; null: none
    } cases[] = {
        {"XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "Bilder"},
        {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"${HOME}/Fotos\"\n",
         "Fotos"},
        {"XDG_PICTURES_DIR=\"$HOME/Mes \\\"images\\\"\"\n", "Mes \"images\""},
        {"XDG_PICTURES_DIR=\"$HOME/\"\n", nullptr}, // the home itself: switched off
        {"XDG_PICTURES_DIR=\"$HOME\"\n", nullptr},
        {"XDG_PICTURES_DIR=\"relative/path\"\n", "Pictures"}, // unusable: the fallback
        {"XDG_MUSIC_DIR=\"$HOME/Musik\"\n", "Pictures"},
        {nullptr, "Pictures"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line ? c.line : "(no file)");
        // A fresh UserHome for each case, so no user-dirs.dirs file remains from the case before.
        UserHome user;
        if (c.line)
            ASSERT_TRUE(writeFile(user.config + QStringLiteral("/user-dirs.dirs"), c.line));
        EXPECT_EQ(userPicturesFolder(user.environment()),
                  c.folder ? user.home + u'/' + QString::fromUtf8(c.folder) : QString());
    }

    // An absolute folder outside the home is taken as it stands.
    UserHome user;
    // The folder lies inside the temp folder but outside the home. It is returned exactly as
    // written.
    const QString elsewhere = user.dir.filePath(QStringLiteral("shared/pics"));
    ASSERT_TRUE(writeFile(user.config + QStringLiteral("/user-dirs.dirs"),
                          "XDG_PICTURES_DIR=\"" + elsewhere.toUtf8() + "\"\n"));
    EXPECT_EQ(userPicturesFolder(user.environment()), elsewhere);
    // Without a usable config folder, ~/.config is where the file is looked for.
    QProcessEnvironment env = user.environment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("relative"));
    ASSERT_TRUE(writeFile(user.home + QStringLiteral("/.config/user-dirs.dirs"),
                          "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"));
    EXPECT_EQ(userPicturesFolder(env), user.home + QStringLiteral("/Bilder"));
}

TEST(SettingsFile, WithNoFolderListSavedThePicturesFolderIsTheDefault)
{
    UserHome user;
    ASSERT_TRUE(writeFile(user.config + QStringLiteral("/user-dirs.dirs"),
                          "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"));
    const QString pictures = user.home + QStringLiteral("/Bilder");
    const QString ini = user.dir.filePath(QStringLiteral("Parvela.ini"));

    // firstStart means the load found no saved folder list. offered means the pictures folder was
    // put forward as the only folder, ticked.
    const struct
    {
        const char* name;
        QByteArray settings; // before the load; empty: no file
        bool withPictures;
        bool firstStart;
        bool offered;
    } cases[] = {
        {"fresh account", {}, true, true, true},
        {"language and home address only", "[Internet]\r\nhomeURL=x\r\n[Language]\r\nCurrent=a\r\n",
         true, true, true},
        {"pictures folder without pictures", {}, false, true, false},
        {"a saved empty folder list", "[Folders]\r\nNumber=0\r\n", true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no settings file and with an empty Bilder folder, made fresh. A
        // case then adds a picture when it needs one.
        QFile::remove(ini);
        QDir(pictures).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(pictures));
        if (c.withPictures) {
            ASSERT_TRUE(user.addPicture(QStringLiteral("Bilder/2026")));
        }
        if (!c.settings.isEmpty()) {
            ASSERT_TRUE(writeFile(ini, c.settings));
        }
        ProfileFile file(ini);
        SettingsModel m;
        const LoadedSettings loaded = loadSettingsFile(m, file, user.environment());
        EXPECT_EQ(loaded.firstStart, c.firstStart);
        // A pictures folder that holds no pictures is not offered, even on a first start. A saved
        // list, even one with Number=0, stops the offer altogether.
        EXPECT_EQ(loaded.offeredFolder, c.offered ? pictures : QString());
        const QList<FolderEntry> expected =
            c.offered ? QList<FolderEntry>{{pictures, true, QString()}} : QList<FolderEntry>{};
        EXPECT_EQ(m.folders(), expected);
        // Offered, not chosen: nothing to save, and the file is left alone.
        EXPECT_FALSE(m.hasUnsavedChanges());
        // Only on a first start: the load must not write a [Folders] section for the offer. The
        // home address may still be written.
        if (c.firstStart)
            EXPECT_FALSE(readFile(ini).contains("[Folders]"));
    }

    // Saving writes it; from then on the saved list is what loads.
    ProfileFile file(ini);
    // Starts from no settings file, so this load offers the pictures folder again.
    QFile::remove(ini);
    SettingsModel m;
    loadSettingsFile(m, file, user.environment());
    // Saving the offered folder writes it as a list of one, ticked: its path in Folder0001 and its
    // use mark 1 in Folder1001.
    ASSERT_TRUE(saveSettingsFile(m, file));
    const QByteArray saved =
        "[Folders]\r\nNumber=1\r\nFolder0001=" + pictures.toUtf8() + "\r\nFolder1001=1\r\n";
    EXPECT_TRUE(readFile(ini).contains(saved)) << readFile(ini).constData();
    SettingsModel unticked;
    unticked.setFolders({{pictures, false, QString()}});
    // From here on the saved, unticked list is what loads. The load is no longer a first start,
    // and the pictures folder is not offered ticked.
    ASSERT_TRUE(saveSettingsFile(unticked, file));
    SettingsModel again;
    EXPECT_FALSE(loadSettingsFile(again, file, user.environment()).firstStart);
    EXPECT_EQ(again.folders(), (QList<FolderEntry>{{pictures, false, QString()}}));
}
