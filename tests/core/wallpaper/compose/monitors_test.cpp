// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/wallpaper/monitors.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

// Leaving `available` invalid makes the work area equal the geometry; the ratio defaults to 1, so
// geometry is already in device pixels.
ScreenFigures screen(QRect geometry, bool primary, QString name = QString(), qreal ratio = 1.0,
                     QRect available = QRect())
{
    ScreenFigures f;
    f.geometry = geometry;
    f.availableGeometry = available.isValid() ? available : geometry;
    f.devicePixelRatio = ratio;
    f.primary = primary;
    f.name = name;
    return f;
}

} // namespace

TEST(Monitors, VirtualScreenFigures)
{
    const struct
    {
        const char* what;
        QList<ScreenFigures> screens;
        QRect desktop; // left, top, width, height of the virtual screen
    } cases[] = {
        {"one 1024 x 768 at the origin", {screen({0, 0, 1024, 768}, true)}, {0, 0, 1024, 768}},
        {"two 1280 x 1024 side by side",
         {screen({0, 0, 1280, 1024}, true), screen({1280, 0, 1280, 1024}, false)},
         {0, 0, 2560, 1024}},
        {"a secondary left of the primary",
         {screen({0, 0, 1920, 1080}, true), screen({-1280, 0, 1280, 1024}, false)},
         {-1280, 0, 3200, 1080}},
        {"a secondary above, at scale 2 (Qt keeps the corner in device pixels)",
         {screen({0, 0, 1920, 1080}, true), screen({0, -2160, 1920, 1080}, false, {}, 2.0)},
         {0, -2160, 3840, 3240}},
    };
    for (const auto& c : cases) {
        // Built from the given figures, not from the application's screens, so these cases need no
        // display.
        const DesktopMonitors monitors(c.screens);
        EXPECT_EQ(monitors.monitorCount(), c.screens.size()) << c.what;
        EXPECT_EQ(QRect(monitors.virtualScreenLeft(), monitors.virtualScreenTop(),
                        monitors.virtualScreenWidth(), monitors.virtualScreenHeight()),
                  c.desktop)
            << c.what;
    }
}

TEST(Monitors, MonitorsInDevicePixelsAndTheirOrder)
{
    // A 3840 x 2160 panel at scale 2 reports 1920 x 1080 to Qt, with a 40-pixel
    // panel bar at the top; a plain 1280 x 1024 monitor to its right.
    const DesktopMonitors monitors(
        {screen({0, 0, 1920, 1080}, true, QStringLiteral("eDP-1"), 2.0, {0, 20, 1920, 1060}),
         screen({3840, 0, 1280, 1024}, false, QStringLiteral("HDMI-1"))});
    const MonitorInfo first = monitors.monitor(0);
    EXPECT_EQ(first.name(), QStringLiteral("eDP-1"));
    EXPECT_TRUE(first.isPrimary());
    EXPECT_EQ(first.rect(), QRect(0, 0, 3840, 2160));
    EXPECT_EQ(first.workRect(), QRect(0, 40, 3840, 2120));
    const MonitorInfo second = monitors.monitor(1);
    EXPECT_FALSE(second.isPrimary());
    EXPECT_EQ(QRect(second.left(), second.top(), second.width(), second.height()),
              QRect(3840, 0, 1280, 1024));
    // 3840 from the scaled primary plus 1280 from the plain monitor gives 5120.
    EXPECT_EQ(monitors.virtualScreenWidth(), 5120);
    EXPECT_EQ(monitors.primarySize(), QSize(3840, 2160));
    // 1440 twips an inch over 192 dots an inch gives 7.5 twips a pixel.
    EXPECT_DOUBLE_EQ(monitors.twipsPerPixelX(), 7.5); // 192 dots per inch
    // Outside 0..count-1: an empty monitor, not a crash.
    EXPECT_TRUE(monitors.monitor(-1).rect().isEmpty());
    EXPECT_TRUE(monitors.monitor(2).rect().isEmpty());
}

TEST(Monitors, monitorForPoint)
{
    const DesktopMonitors monitors({screen({0, 0, 1920, 1080}, true, QStringLiteral("A")),
                                    screen({-1280, 0, 1280, 1024}, false, QStringLiteral("B"))});
    const struct
    {
        QPoint point;
        const char* name; // nullptr: none
    } cases[] = {
        {{0, 0}, "A"},          {{1919, 1079}, "A"},  {{-1, 0}, "B"},
        {{-1280, 1023}, "B"},   {{1920, 0}, nullptr}, {{-100, 1050}, nullptr}, // below B, left of A
        {{-1281, 10}, nullptr},
    };
    for (const auto& c : cases) {
        const auto m = monitors.monitorForPoint(c.point.x(), c.point.y());
        if (c.name) {
            ASSERT_TRUE(m.has_value()) << c.point.x() << "," << c.point.y();
            EXPECT_EQ(m->name(), QString::fromLatin1(c.name));
        } else {
            EXPECT_FALSE(m.has_value()) << c.point.x() << "," << c.point.y();
        }
    }
}

TEST(Monitors, NoScreenGivesAnEmptyDesktop)
{
    // With no screens every figure is zero and no point has a monitor, but the twips scale falls
    // back to 15, as at 96 dots per inch.
    const DesktopMonitors none(QList<ScreenFigures>{});
    EXPECT_EQ(none.monitorCount(), 0);
    EXPECT_EQ(none.virtualScreenWidth(), 0);
    EXPECT_EQ(none.virtualScreenHeight(), 0);
    EXPECT_EQ(none.virtualScreenLeft(), 0);
    EXPECT_FALSE(none.monitorForPoint(0, 0).has_value());
    EXPECT_DOUBLE_EQ(none.twipsPerPixelX(), 15.0);
}

TEST(Monitors, RefreshReadsTheApplicationsScreens)
{
    // The default constructor reads the live application screens, so this test needs a running GUI
    // application with at least one screen.
    const DesktopMonitors monitors;
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_EQ(monitors.monitorCount(), screens.size());
    ASSERT_GE(monitors.monitorCount(), 1);
    QScreen* primary = QGuiApplication::primaryScreen();
    // primarySize is in device pixels: the primary's geometry times its device pixel ratio.
    const QSize expected = primary->geometry().size() * primary->devicePixelRatio();
    EXPECT_EQ(monitors.primarySize(), expected);
    // Monitors keep the order of QGuiApplication::screens().
    EXPECT_EQ(monitors.monitor(0).screen(), screens.first());
    // The vertical twips scale takes both the logical dots per inch and the pixel ratio into
    // account.
    EXPECT_DOUBLE_EQ(monitors.twipsPerPixelY(),
                     1440.0 / (primary->logicalDotsPerInchY() * primary->devicePixelRatio()));
    const auto here = monitors.monitorForPoint(primary->geometry().x(), primary->geometry().y());
    ASSERT_TRUE(here.has_value());
    EXPECT_TRUE(here->isPrimary());
}
