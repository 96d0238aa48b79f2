// SPDX-License-Identifier: GPL-3.0-or-later

// The XDG autostart entry behind "parvela --autostart on|off".

#include "core/shell/autostart.h"

#include "support/childenvironment.h"
#include "support/testfiles.h"

#include <QFile>

#include <gtest/gtest.h>

TEST(Autostart, EntryLivesInTheConfigFolder)
{
    {
        ScopedVariable config("XDG_CONFIG_HOME", "/somewhere/config");
        EXPECT_EQ(autostart::entryPath(),
                  QStringLiteral("/somewhere/config/autostart/parvela.desktop"));
    }
    // Not absolute: ignored, as the base directory rules say.
    ScopedVariable config("XDG_CONFIG_HOME", "relative/config");
    ScopedVariable home("HOME", "/home/someone");
    EXPECT_EQ(autostart::entryPath(),
              QStringLiteral("/home/someone/.config/autostart/parvela.desktop"));
}

TEST(Autostart, OnWritesAnEntryThatStartsWithTheSessionAndOffRemovesIt)
{
    TempFolder dir;
    const QString entry = dir.filePath(QStringLiteral("config/autostart/parvela.desktop"));
    EXPECT_FALSE(autostart::isEnabled(entry));

    QString error;
    ASSERT_TRUE(
        autostart::setEnabled(entry, true, QStringLiteral("/opt/parvela/bin/parvela"), &error))
        << error.toStdString();
    const QByteArray text = readFile(entry);
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n")) << text.constData();
    EXPECT_TRUE(text.contains("\nExec=\"/opt/parvela/bin/parvela\" --session\n"))
        << text.constData();
    EXPECT_TRUE(autostart::isEnabled(entry));

    // Twice on is still one entry; off removes it, and off again is no failure.
    ASSERT_TRUE(autostart::setEnabled(entry, true, QStringLiteral("/opt/parvela/bin/parvela")));
    ASSERT_TRUE(autostart::setEnabled(entry, false, {}, &error)) << error.toStdString();
    EXPECT_FALSE(QFile::exists(entry));
    EXPECT_FALSE(autostart::isEnabled(entry));
    EXPECT_TRUE(autostart::setEnabled(entry, false, {}));
}

TEST(Autostart, ExecQuotesThePathAsTheDesktopEntryRulesSay)
{
    // Inside quotes " ` $ \ take a backslash; the value's own escaping then
    // doubles every backslash, and % is doubled for the field codes.
    const QByteArray text =
        autostart::entryText(QStringLiteral("/home/a b/$x`y\"z\\w/100%/parvela"));
    EXPECT_TRUE(text.contains(
        "\nExec=\"/home/a b/\\\\$x\\\\`y\\\\\"z\\\\\\\\w/100%%/parvela\" --session\n"))
        << text.constData();
}

TEST(Autostart, AnEntryTheDesktopWasToldToSkipIsOff)
{
    TempFolder dir;
    const QString entry = dir.filePath(QStringLiteral("parvela.desktop"));
    const QByteArray head = autostart::entryText(QStringLiteral("/usr/bin/parvela"));
    struct
    {
        QByteArray extra;
        bool enabled;
    } cases[] = {
        {"", true},
        {"Hidden=true\n", false},
        {"Hidden=false\n", true},
        {"X-GNOME-Autostart-enabled=false\n", false},
        // Keys of another group are not the entry's.
        {"\n[Desktop Action x]\nHidden=true\n", true},
    };
    for (const auto& c : cases) {
        QByteArray text = head;
        text.replace("X-GNOME-Autostart-enabled=true\n", "");
        ASSERT_TRUE(writeFile(entry, text + c.extra));
        EXPECT_EQ(autostart::isEnabled(entry), c.enabled) << c.extra.constData();
    }
}
