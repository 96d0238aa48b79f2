#include "core/settings/settingsfile.h"

#include "core/settings/settingsmodel.h"
#include "support/testfiles.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

QByteArray fixture(const QString& name, const QString& dir)
{
    QByteArray bytes = readFile(QStringLiteral(PARVELA_SOURCE_DIR "/tests/core/settings/fixtures/") + name);
    bytes.replace("@DIR@", dir.toUtf8());
    return bytes;
}

} // namespace

TEST(SettingsFile, FirstStartLeavesOnlyTheHomeAddress)
{
    TempFolder dir;
    ProfileFile file(dir.filePath(QStringLiteral("Parvela.ini")));
    SettingsModel m;
    iniLEGGI(m, file);
    EXPECT_EQ(readFile(file.path()),
              "[Internet]\r\nhomeURL=" + defaultHomeUrl().toUtf8() + "\r\n");
    EXPECT_TRUE(defaultHomeUrl().endsWith(QStringLiteral("/wallpapers/")));
    EXPECT_FALSE(m.autoEnabled());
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
    const struct { const char* section; const char* key; const char* value; std::function<bool(const SettingsModel&)> check; } cases[] = {
        {"Auto", "FromTheNet", "false", [](auto& m) { return m.fromTheNet(); }},
        {"Auto", "FromTheNet", "False", [](auto& m) { return !m.fromTheNet(); }},
        {"Auto", "FromTheNet", "0", [](auto& m) { return !m.fromTheNet(); }},
        {"Auto", "FromTheNet", "True", [](auto& m) { return m.fromTheNet(); }},
        {"Auto", "Enabled", "yes", [](auto& m) { return m.autoEnabled(); }},
        {"Auto", "Enabled", "0", [](auto& m) { return !m.autoEnabled(); }},
        {"Auto", "Minutes", "-1", [](auto& m) { return m.minutesIndex() == -1 && m.changeMinutes() == 15; }},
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
        {"Language", "Current", "English.lang", [](auto& m) { return m.currentLanguage() == QStringLiteral("English.lang"); }},
    };
    TempFolder dir;
    for (const auto& c : cases) {
        const QString path = dir.filePath(QStringLiteral("case.ini"));
        ASSERT_TRUE(writeFile(path, QByteArray("[") + c.section + "]\r\n" + c.key + "=" + c.value + "\r\n"));
        ProfileFile file(path);
        SettingsModel m;
        iniLEGGI(m, file);
        EXPECT_TRUE(c.check(m)) << c.section << "/" << c.key << "=" << c.value;
    }
}

TEST(SettingsFile, SaveWritesEveryKeyInOrderAndKeepsStaleOnes)
{
    TempFolder dir;
    for (const char* folder : {"sea", "hills", "stale"})
        ASSERT_TRUE(QDir(dir.path()).mkdir(QString::fromUtf8(folder)));
    const QString path = dir.filePath(QStringLiteral("Parvela.ini"));
    ASSERT_TRUE(writeFile(path, fixture(QStringLiteral("settings_before.ini"), dir.path())));

    ProfileFile file(path);
    SettingsModel m;
    iniLEGGI(m, file);
    ASSERT_EQ(m.folders().size(), 2); // "gone" does not exist; "stale" is past Number
    EXPECT_EQ(m.folders()[0].path, dir.path() + QStringLiteral("/sea"));
    EXPECT_TRUE(m.folders()[0].checked);
    EXPECT_FALSE(m.folders()[1].checked);
    EXPECT_TRUE(m.autoEnabled());
    EXPECT_EQ(m.changeMinutes(), 30);
    EXPECT_TRUE(m.fromTheNet());
    EXPECT_EQ(m.monthsIndex(), 0);
    EXPECT_EQ(m.homeUrl(), QStringLiteral("http://example.org/wallpapers/"));

    m.setNetArchive({{QStringLiteral("sea.wlp"), false, {}}, {QStringLiteral("hills.wlp"), true, {}}});
    QString error;
    ASSERT_TRUE(iniSALVA(m, file, &error)) << error.toStdString();
    EXPECT_EQ(readFile(path), fixture(QStringLiteral("settings_after_save.ini"), dir.path()));

    // Loading what was saved gives the same settings back.
    SettingsModel again;
    iniLEGGI(again, file);
    EXPECT_EQ(iniSALVAentries(again).size(), iniSALVAentries(m).size() - 2); // packs come from disk
    EXPECT_EQ(again.folders().size(), 2);
    EXPECT_EQ(again.changeMinutes(), 30);
}

TEST(SettingsFile, MoreThanAThousandFoldersKeepTheirOwnKeys)
{
    QStringList keys;
    for (int i = 1; i <= 2000; ++i)
        keys << folderPathKey(i) << folderUseKey(i);
    keys.removeDuplicates();
    EXPECT_EQ(keys.size(), 4000);
    EXPECT_EQ(folderPathKey(1), QStringLiteral("Folder0001"));
    EXPECT_EQ(folderUseKey(1), QStringLiteral("Folder1001"));
    EXPECT_EQ(folderPathKey(1000), QStringLiteral("Folder1000"));
    EXPECT_EQ(folderUseKey(1000), QStringLiteral("Folder11000"));
}
