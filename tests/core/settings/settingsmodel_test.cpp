#include "core/settings/settingsmodel.h"

#include "core/settings/settingskeys.h"

#include <QSignalSpy>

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
            const bool same = v == key.low && v == key.defaultNumber;
            ASSERT_EQ(changes.count(), same ? 0 : 1) << qPrintable(id) << " " << v;
            if (!same) {
                EXPECT_EQ(changes.first().at(0).value<SettingsModel::Field>(), key.field);
            }
        }
        changes.clear();
        m.setNumber(key.field, key.high); // no change, no signal
        EXPECT_EQ(changes.count(), 0) << qPrintable(id);
    }
}

TEST(SettingsModel, TheIntervalFollowsTheChosenItem)
{
    SettingsModel m;
    EXPECT_EQ(m.changeMinutes(), SettingsModel::DefaultMinutesIndex + 1);
    m.setMinutesIndex(-1);
    EXPECT_EQ(m.changeMinutes(), SettingsModel::TypedMinutesFallback);
    EXPECT_TRUE(m.setMinutesText(QStringLiteral(" 60 ")));
    EXPECT_EQ(m.minutesIndex(), 59);
    EXPECT_EQ(m.changeMinutes(), 60);
    for (const char* refused : {"0", "61", "-1", "x"})
        EXPECT_FALSE(m.setMinutesText(QString::fromLatin1(refused))) << refused;
    EXPECT_EQ(m.changeMinutes(), 60);
}
