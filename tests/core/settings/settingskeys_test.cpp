// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/settings/settingskeys.h"

#include <QMetaEnum>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>

// For every Field value, exactly one key in the table must name it, and settingKey must return
// that key. The values must run from 0 up without gaps, because the model indexes its slots by
// them.
TEST(SettingsKeys, EveryModelValueHasOneKeyAndEveryLineOneOwner)
{
    // The model keeps one slot per field, indexed by its value.
    const QMetaEnum fields = QMetaEnum::fromType<SettingsModel::Field>();
    const auto keys = settingKeys();
    for (int i = 0; i < fields.keyCount(); ++i) {
        ASSERT_EQ(fields.value(i), i) << fields.key(i);
        const auto field = SettingsModel::Field(i);
        EXPECT_EQ(std::count_if(keys.begin(), keys.end(),
                                [&](const SettingKey& k) { return k.field == field; }),
                  1)
            << fields.key(i);
        EXPECT_EQ(settingKey(field).field, field) << fields.key(i);
    }

    // Names match without regard to case; a list writes keys of its own
    // devising and so owns its whole section.
    QSet<QString> names;
    for (const SettingKey& key : keys) {
        const QString id = key.section.toString() + u'/' + key.name.toString();
        if (key.store == SettingStore::NotInFile) {
            // A key that is not stored in the file has an empty section and an empty name.
            EXPECT_EQ(id, QStringLiteral("/"));
            continue;
        }
        EXPECT_FALSE(key.section.isEmpty()) << qPrintable(id);
        // Only a pack list has no name of its own; it uses its section alone.
        EXPECT_EQ(key.name.isEmpty(), key.kind == SettingKind::PackList) << qPrintable(id);
        EXPECT_FALSE(names.contains(id.toCaseFolded())) << qPrintable(id);
        names.insert(id.toCaseFolded());
        const bool list = key.kind == SettingKind::FolderList || key.kind == SettingKind::PackList;
        for (const SettingKey& other : keys) {
            // When key is a folder or pack list, no other key may use its section, with case
            // ignored.
            if (&other != &key && list) {
                EXPECT_NE(other.section.compare(key.section, Qt::CaseInsensitive), 0)
                    << qPrintable(id) << " shares its section";
            }
        }
    }
}

// Path keys and use keys for folders 1 to 2000 must give 4000 different names. The four spellings
// shown below are fixed.
TEST(SettingsKeys, MoreThanAThousandFoldersKeepTheirOwnKeys)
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
