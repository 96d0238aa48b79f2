// SPDX-License-Identifier: GPL-3.0-or-later

// Desktops that take a picture per screen and are not on this machine:
// COSMIC's background service, read from the files it watches, and Deepin's
// appearance service, from the commands it would be sent. A picture across
// the screens reaches each screen as its own part.

#include "core/wallpaper/setter/commandrunner.h"
#include "core/wallpaper/setter/cosmicsetter.h"
#include "core/wallpaper/setter/wallpapersetter.h"

#include "bitmaps.h"
#include "support/testfiles.h"

#include <QDir>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

using Call = RecordingCommandRunner::Call;

// Two monitors side by side, the second lower and smaller, and a canvas
// covering both: red on the first, blue on the second.
const QList<MonitorArea> kMonitors = {{"DP-1", QRect(0, 0, 200, 150)},
                                      {"HDMI-A-1", QRect(200, 40, 100, 80)}};

QImage twoScreenCanvas()
{
    QImage canvas(300, 150, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    QPainter p(&canvas);
    p.fillRect(QRect(0, 0, 200, 150), Qt::red);
    p.fillRect(QRect(200, 40, 100, 80), Qt::blue);
    return canvas;
}

// The file a service entry names: what follows `source: Path("`.
QString entrySource(const QByteArray& entry)
{
    const qsizetype from = entry.indexOf("source: Path(\"");
    const qsizetype to = entry.indexOf("\"),", from);
    return from < 0 || to < 0 ? QString() : QString::fromUtf8(entry.mid(from + 14, to - from - 14));
}

} // namespace

TEST(PerScreenBackends, CosmicGetsOneEntryForAllScreensOrOneForEachScreen)
{
    TempFolder dir;
    const QString config = dir.filePath("cosmic/com.system76.CosmicBackground/v1");
    const QString source = writeBitmap(dir.filePath("FromNET.bmp"), twoScreenCanvas());
    CosmicSetter setter({dir.filePath("desktop"), kMonitors, {}}, config);
    auto read = [&](const char* key) { return readFile(config + u'/' + QLatin1String(key)); };

    // One picture for every screen: the entry "all", the same on all.
    ASSERT_TRUE(setter.setDesktopWallpaper(source, 2, false));
    const QByteArray all = read("all");
    EXPECT_TRUE(all.startsWith("(\n    output: \"all\",\n")) << all.constData();
    EXPECT_TRUE(all.contains("scaling_mode: Stretch,")) << all.constData();
    EXPECT_EQ(QImage(entrySource(all)), twoScreenCanvas());
    EXPECT_EQ(read("same-on-all"), "true");

    // Across the screens: each screen its own entry and its own part.
    ASSERT_TRUE(setter.setDesktopWallpaper(source, 2, true));
    EXPECT_EQ(read("same-on-all"), "false");
    EXPECT_EQ(read("backgrounds"), "[\"DP-1\", \"HDMI-A-1\"]");
    const QImage first(entrySource(read("output.DP-1")));
    const QImage second(entrySource(read("output.HDMI-A-1")));
    ASSERT_EQ(first.size(), QSize(200, 150));
    ASSERT_EQ(second.size(), QSize(100, 80));
    EXPECT_EQ(first.pixel(199, 149), qRgb(255, 0, 0));
    EXPECT_EQ(second.pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(second.pixel(99, 79), qRgb(0, 0, 255));

    // A file name is written as a string that holds exactly it.
    EXPECT_EQ(CosmicSetter::entry("all", "/a \"b\\c\n.bmp", WallpaperStyle::Centre)
                  .contains("source: Path(\"/a \\\"b\\\\c\\u{a}.bmp\"),"),
              true);
    // A screen whose name would make another file name is never written.
    CosmicSetter odd(
        {dir.filePath("desktop"), {kMonitors[0], {"../all", QRect(200, 40, 100, 80)}}, {}}, config);
    QString error;
    EXPECT_FALSE(odd.setDesktopWallpaper(source, 2, true, &error));
    EXPECT_TRUE(error.contains("../all")) << qPrintable(error);
    EXPECT_FALSE(QDir(config).exists("output.."));
}

TEST(PerScreenBackends, DeepinSetsEachMonitorThroughWhicheverServiceAnswers)
{
    TempFolder dir;
    const QString source = writeBitmap(dir.filePath("FromNET.bmp"), twoScreenCanvas());
    const struct
    {
        const char* what;
        bool newServiceAnswers;
        bool spanned;
    } cases[] = {
        {"DDE 23, one picture", true, false},
        {"DDE 20, one picture", false, false},
        {"DDE 23, across the screens", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto runner = std::make_shared<RecordingCommandRunner>();
        runner->answer = [&](const Call& call) {
            CommandResult r{true, 0, {}, {}, {}};
            if (!c.newServiceAnswers &&
                call.arguments.contains("--dest=org.deepin.dde.Appearance1")) {
                r.exitCode = 1;
                r.standardError = "Error org.freedesktop.DBus.Error.ServiceUnknown: The name "
                                  "org.deepin.dde.Appearance1 was not provided\n";
            }
            return r;
        };
        auto setter = makeWallpaperSetter(WallpaperBackend::Deepin,
                                          {dir.filePath("desktop"), kMonitors, {}}, runner);
        ASSERT_TRUE(setter);
        ASSERT_TRUE(setter->setDesktopWallpaper(source, 2, c.spanned));
        // The older name is asked once, then kept for the other monitor.
        ASSERT_EQ(runner->calls.size(), c.newServiceAnswers ? 2 : 3);
        const QString service =
            c.newServiceAnswers ? "org.deepin.dde.Appearance1" : "com.deepin.daemon.Appearance";
        QStringList files;
        for (int i = 0; i < 2; ++i) {
            const QStringList& args = runner->calls[runner->calls.size() - 2 + i].arguments;
            ASSERT_EQ(args.size(), 8);
            EXPECT_EQ(args[3], "--dest=" + service);
            EXPECT_EQ(args[5], service + ".SetMonitorBackground");
            EXPECT_EQ(args[6], "string:" + kMonitors[i].name);
            ASSERT_TRUE(args[7].startsWith("string:/"));
            files << args[7].mid(7);
        }
        if (c.spanned) {
            EXPECT_EQ(QImage(files[0]).size(), QSize(200, 150));
            EXPECT_EQ(QImage(files[1]).pixel(50, 40), qRgb(0, 0, 255));
        } else {
            EXPECT_EQ(files[0], files[1]);
            EXPECT_EQ(QImage(files[0]), twoScreenCanvas());
        }
    }

    // A refusal says what the service said.
    auto refusing = std::make_shared<RecordingCommandRunner>();
    refusing->answer = [](const Call&) {
        return CommandResult{
            true, 1, {}, "Error org.freedesktop.DBus.Error.Failed: bad file\n", {}};
    };
    auto setter = makeWallpaperSetter(WallpaperBackend::Deepin,
                                      {dir.filePath("desktop"), kMonitors, {}}, refusing);
    QString error;
    EXPECT_FALSE(setter->setDesktopWallpaper(source, 2, false, &error));
    EXPECT_EQ(refusing->calls.size(), 1);
    EXPECT_TRUE(error.contains("bad file")) << qPrintable(error);
}
