// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/settings/settingsmodel.h"

#include "core/settings/settingskeys.h"

#include <QSignalSpy>

#include <functional>

#include <gtest/gtest.h>

TEST(SettingsModel, StartsAtEachKeysDefaultAndKeepsNumbersInItsRange)
{
    SettingsModel m;
    QSignalSpy changes(&m, &SettingsModel::changed);
    for (const SettingKey& key : settingKeys()) {
        const QString id = key.section.toString() + u'/' + key.name.toString();
        if (key.holdsText()) {
            EXPECT_EQ(m.text(key.field), key.defaultText.toString()) << qPrintable(id);
            continue;
        }
        if (!key.holdsNumber())
            continue;
        EXPECT_EQ(m.number(key.field), key.defaultNumber) << qPrintable(id);

        changes.clear();
        // Values one past each end of the range are refused, and setText on a number field is
        // ignored. None of them changes the value or emits changed.
        for (int refused : {key.low - 1, key.high + 1})
            m.setNumber(key.field, refused);
        m.setText(key.field, QStringLiteral("x"));
        EXPECT_EQ(m.number(key.field), key.defaultNumber) << qPrintable(id);
        EXPECT_TRUE(m.text(key.field).isEmpty()) << qPrintable(id);
        EXPECT_EQ(changes.count(), 0) << qPrintable(id);

        for (int v = key.low; v <= key.high; ++v) {
            changes.clear();
            m.setNumber(key.field, v);
            EXPECT_EQ(m.number(key.field), v) << qPrintable(id);
            // The value before each step is v-1, or the untouched default at the first step. So
            // only setting low when it is also the default emits nothing.
            const bool same = v == key.low && v == key.defaultNumber;
            ASSERT_EQ(changes.count(), same ? 0 : 1) << qPrintable(id) << " " << v;
            if (!same) {
                // The first argument of the signal is the field that changed.
                EXPECT_EQ(changes.first().at(0).value<SettingsModel::Field>(), key.field);
            }
        }
        changes.clear();
        // After the loop the value is already high.
        m.setNumber(key.field, key.high); // no change, no signal
        EXPECT_EQ(changes.count(), 0) << qPrintable(id);
    }
}

TEST(SettingsModel, TheIntervalFollowsTheChosenItem)
{
    SettingsModel m;
    // The interval is the index plus one.
    EXPECT_EQ(m.changeMinutes(), SettingsModel::DefaultMinutesIndex + 1);
    // Index -1 stands for a typed interval. With nothing typed yet, the fallback number of minutes
    // applies.
    m.setMinutesIndex(-1);
    EXPECT_EQ(m.changeMinutes(), SettingsModel::TypedMinutesFallback);
    // The text is trimmed before it is read. 60 is accepted and gives index 59.
    EXPECT_TRUE(m.setMinutesText(QStringLiteral(" 60 ")));
    EXPECT_EQ(m.minutesIndex(), 59);
    EXPECT_EQ(m.changeMinutes(), 60);
    for (const char* refused : {"0", "61", "-1", "x"})
        EXPECT_FALSE(m.setMinutesText(QString::fromLatin1(refused))) << refused;
    EXPECT_EQ(m.changeMinutes(), 60);
}

// Unsaved means: a value a save writes was changed, and not by the program
// itself. Every key is tried on a fresh model.
TEST(SettingsModel, UnsavedChangesAreTheValuesASaveWrites)
{
    for (const SettingKey& key : settingKeys()) {
        const QString id = key.section.toString() + u'/' + key.name.toString();
        SettingsModel m;
        QSignalSpy unsaved(&m, &SettingsModel::unsavedChangesChanged);
        switch (key.kind) {
        case SettingKind::FolderList:
            m.setFolders({{QStringLiteral("/pics"), true, {}}});
            break;
        case SettingKind::PackList:
            m.setNetArchive({{QStringLiteral("sea.wlp"), true, {}}});
            break;
        case SettingKind::Text:
            m.setText(key.field, QStringLiteral("changed"));
            break;
        default:
            // The same choice that notTheDefault makes.
            m.setNumber(key.field, key.defaultNumber == key.high ? key.low : key.high);
        }
        // The language and the home address are written at once where they
        // are chosen; the caption corner is never stored.
        EXPECT_EQ(m.hasUnsavedChanges(), key.saved()) << qPrintable(id);
        // unsavedChangesChanged is emitted exactly once, and only when the key is one a save
        // writes.
        EXPECT_EQ(unsaved.count(), key.saved() ? 1 : 0) << qPrintable(id);
        // markSaved clears the mark whatever changed it.
        m.markSaved();
        EXPECT_FALSE(m.hasUnsavedChanges()) << qPrintable(id);
    }
}

TEST(SettingsModel, WhatIsAndIsNotAnUnsavedChange)
{
    const QList<FolderEntry> twoFolders = {{QStringLiteral("/sea"), true, {}},
                                           {QStringLiteral("/hills"), false, {}}};
    // Each case starts from two folders and one ticked pack, marks the model saved, and then
    // applies a single change.
    const struct
    {
        const char* what;
        std::function<void(SettingsModel&)> change;
        bool unsaved;
    } cases[] = {
        {"a folder added",
         [&](SettingsModel& m) {
             m.setFolders(twoFolders + QList<FolderEntry>{{QStringLiteral("/new"), false, {}}});
         },
         true},
        {"a folder removed", [&](SettingsModel& m) { m.setFolders({twoFolders[0]}); }, true},
        {"a folder ticked",
         [&](SettingsModel& m) {
             QList<FolderEntry> f = twoFolders;
             f[1].checked = true;
             m.setFolders(f);
         },
         true},
        {"the folders' picture counts filled in",
         [&](SettingsModel& m) {
             QList<FolderEntry> f = twoFolders;
             // Picture counts are not among the values a save writes, so filling them in does not
             // make the folders unsaved.
             f[0].imageCount = QStringLiteral("12");
             f[1].imageCount = QStringLiteral("3");
             m.setFolders(f);
         },
         false},
        {"a pack's use mark",
         [](SettingsModel& m) {
             m.setNetArchive({{QStringLiteral("sea.wlp"), false, {}}});
         },
         true},
        {"the program's own switches for one run",
         [](SettingsModel& m) {
             // While own exists, the changes made on m are the program's own and are not marked
             // unsaved. It is destroyed when the lambda returns.
             const SettingsModel::ProgramChange own(&m);
             m.setChangeOnRun(true);
             m.setCloseOnChange(true);
         },
         false},
    };
    for (const auto& c : cases) {
        SettingsModel m;
        m.setFolders(twoFolders);
        m.setNetArchive({{QStringLiteral("sea.wlp"), true, {}}});
        m.markSaved();
        c.change(m);
        EXPECT_EQ(m.hasUnsavedChanges(), c.unsaved) << c.what;
    }
}
