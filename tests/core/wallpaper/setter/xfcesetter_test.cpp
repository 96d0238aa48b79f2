// SPDX-License-Identifier: GPL-3.0-or-later

// XFCE for real: xfconf-query against xfconfd on a private session bus.

#include "core/wallpaper/setter/commandrunner.h"
#include "core/wallpaper/setter/wallpapersetter.h"

#include "bitmaps.h"
#include "printers.h"
#include "sessionbus.h"
#include "support/testfiles.h"

#include <QMap>

#include <ostream>

#include <gtest/gtest.h>

inline void PrintTo(const QMap<QString, QString>& map, std::ostream* out)
{
    for (auto it = map.begin(); it != map.end(); ++it)
        *out << "\n  " << it.key().toStdString() << " = " << it.value().toStdString();
}

namespace {

class XfceSetterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(bus.start(&error)) << qPrintable(error);
        source = writeBitmap(dir.filePath("FromNET.bmp"), patternPicture(16, 9));
        ASSERT_FALSE(source.isEmpty());
    }

    std::unique_ptr<WallpaperSetter> setter(QList<MonitorArea> monitors = {})
    {
        return makeWallpaperSetter(WallpaperBackend::Xfce,
                                   {dir.filePath("desktop"), std::move(monitors), {}},
                                   std::make_shared<ProcessRunner>(10000, bus.environment()));
    }

    bool query(const QStringList& arguments, QByteArray* output = nullptr)
    {
        const CommandResult r =
            ProcessRunner(10000, bus.environment())
                .run("xfconf-query", QStringList{"-c", "xfce4-desktop"} + arguments);
        if (output)
            *output = r.standardOutput;
        return r.ok();
    }

    // Every property of the channel with its value.
    QMap<QString, QString> channel()
    {
        QByteArray listing;
        QMap<QString, QString> properties;
        if (!query({"-l", "-v"}, &listing))
            return properties;
        for (const QString& line : QString::fromUtf8(listing).split(u'\n', Qt::SkipEmptyParts)) {
            const qsizetype blank = line.indexOf(u' ');
            properties.insert(line.left(blank), line.mid(blank).trimmed());
        }
        return properties;
    }

    QString copy(char turn) { return dir.filePath(QString("desktop/FromNET-%1.bmp").arg(turn)); }

    TempFolder dir;
    PrivateSessionBus bus;
    QString source;
};

} // namespace

TEST_F(XfceSetterTest, EveryPictureTheDesktopKeepsIsReplaced)
{
    const QString hdmi = "/backdrop/screen0/monitorHDMI-1/";
    const QString dp = "/backdrop/screen0/monitorDP-2/";
    ASSERT_TRUE(
        query({"-p", hdmi + "workspace0/last-image", "-n", "-t", "string", "-s", "/old/1.jpg"}));
    ASSERT_TRUE(query({"-p", hdmi + "workspace0/image-style", "-n", "-t", "int", "-s", "5"}));
    ASSERT_TRUE(
        query({"-p", hdmi + "workspace1/last-image", "-n", "-t", "string", "-s", "/old/2.jpg"}));
    ASSERT_TRUE(
        query({"-p", dp + "workspace0/last-image", "-n", "-t", "string", "-s", "/old/3.jpg"}));
    ASSERT_TRUE(query({"-p", dp + "workspace0/color-style", "-n", "-t", "int", "-s", "0"}));
    ASSERT_TRUE(query({"-p", "/desktop-icons/style", "-n", "-t", "int", "-s", "2"}));

    const struct
    {
        int style;
        bool spanned;
        const char* imageStyle;
    } cases[] = {{1, false, "2"}, {0, false, "1"}, {2, false, "3"}, {0, true, "6"}};
    int change = 0;
    for (const auto& c : cases) {
        ASSERT_TRUE(setter()->setDesktopWallpaper(source, c.style, c.spanned)) << c.imageStyle;
        const QString file = copy(change++ % 2 ? 'b' : 'a');
        const QMap<QString, QString> expected = {
            {hdmi + "workspace0/last-image", file}, {hdmi + "workspace0/image-style", c.imageStyle},
            {hdmi + "workspace1/last-image", file}, {hdmi + "workspace1/image-style", c.imageStyle},
            {dp + "workspace0/last-image", file},   {dp + "workspace0/image-style", c.imageStyle},
            {dp + "workspace0/color-style", "0"},   {"/desktop-icons/style", "2"},
        };
        EXPECT_EQ(channel(), expected);
    }
}

TEST_F(XfceSetterTest, AnEmptyDesktopGetsAPictureForEachMonitor)
{
    const QList<MonitorArea> monitors = {{"eDP-1", {0, 0, 1920, 1080}},
                                         {"HDMI-1", {1920, 0, 1280, 1024}},
                                         {"bad/name", {}},
                                         {"", {}}};
    ASSERT_TRUE(setter(monitors)->setDesktopWallpaper(source, 2));
    const QString file = copy('a');
    EXPECT_EQ(channel(), (QMap<QString, QString>{
                             {"/backdrop/screen0/monitoreDP-1/workspace0/last-image", file},
                             {"/backdrop/screen0/monitoreDP-1/workspace0/image-style", "3"},
                             {"/backdrop/screen0/monitorHDMI-1/workspace0/last-image", file},
                             {"/backdrop/screen0/monitorHDMI-1/workspace0/image-style", "3"},
                         }));
}

TEST_F(XfceSetterTest, WithoutMonitorNamesTheFirstMonitorIsUsed)
{
    ASSERT_TRUE(setter()->setDesktopWallpaper(source, 1));
    EXPECT_EQ(channel(), (QMap<QString, QString>{
                             {"/backdrop/screen0/monitor0/workspace0/last-image", copy('a')},
                             {"/backdrop/screen0/monitor0/workspace0/image-style", "2"},
                         }));
}

TEST_F(XfceSetterTest, NoXfconfIsAFailedChange)
{
    QProcessEnvironment noBus = bus.environment();
    noBus.remove("DBUS_SESSION_BUS_ADDRESS");
    const auto lonely =
        makeWallpaperSetter(WallpaperBackend::Xfce, {dir.filePath("desktop"), {}, {}},
                            std::make_shared<ProcessRunner>(10000, noBus));
    QString error;
    EXPECT_FALSE(lonely->setDesktopWallpaper(source, 0, false, &error));
    EXPECT_TRUE(error.startsWith("`xfconf-query -c xfce4-desktop -p ")) << qPrintable(error);
    EXPECT_TRUE(channel().isEmpty());
}
