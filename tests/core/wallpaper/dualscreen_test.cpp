// SPDX-License-Identifier: GPL-3.0-or-later

// "Extend on dual screen" with two 1280 x 1024 screens side by side (the
// offscreen platform's configuration file two_screens.json): the screen
// canvas covers the virtual screen and is handed over as spanned; without
// the option, or on a picture's own canvas, it is neither.

#include "core/wallpaper/wallpaperchanger.h"

#include "core/settings/settingsmodel.h"
#include "support/fixedclock.h"
#include "support/recordingdesktop.h"
#include "support/testfiles.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

TEST(DualScreen, TheScreenCanvasSpansBothScreensOnlyWhenAskedTo)
{
    ASSERT_EQ(QGuiApplication::screens().size(), 2) << "two_screens.json was not read";
    const QSize primary(1280, 1024);
    const QSize both(2560, 1024);
    const QSize own(900, 600);

    TempFolder dir;
    const AppPaths paths = AppPaths::inFolder(dir.filePath(QStringLiteral("home")));
    ASSERT_TRUE(paths.ensureAppFolder());
    SettingsModel settings;
    FixedClock clock{QDateTime(QDate(2026, 5, 1), QTime(12, 0, 0))};
    auto desktop = std::make_shared<RecordingDesktop>();
    WallpaperChanger changer(&settings, paths, &clock, RecordingSetter::factory(desktop));
    changer.setBackend(WallpaperBackend::Lxqt);

    const QString path = dir.filePath(QStringLiteral("blue.jpg"));
    ASSERT_TRUE(writeFile(path, solidJpeg(own, Qt::blue)));
    const PictureSource local = PictureSource::file(path);
    const PictureSource net =
        PictureSource::data(solidJpeg(own, Qt::blue), QStringLiteral("http://127.0.0.1/blue.jpg"));
    const struct
    {
        const char* name;
        const PictureSource& source;
        int layout;
        bool dual;
        QSize canvas;
        bool spanned;
    } cases[] = {
        {"local, zoom, dual", local, 3, true, both, true},
        {"local, centre, dual", local, 0, true, both, true},
        {"local, zoom, one screen", local, 3, false, primary, false},
        {"net, zoom, dual", net, 3, true, both, true},
        {"net, centre, dual: its own canvas", net, 0, true, own, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings.setDesktopMode(c.layout);
        settings.setDualScreen(c.dual);
        QSignalSpy finished(&changer, &WallpaperChanger::finished);
        ASSERT_TRUE(changer.change(c.source));
        ASSERT_TRUE(waitUntil([&] { return finished.count() > 0; }));
        ASSERT_TRUE(finished.first().first().toBool())
            << qPrintable(finished.first()[1].value<Failure>().logText());

        const RecordingDesktop::Handed last = desktop->seen().constLast();
        EXPECT_EQ(last.picture.size(), c.canvas);
        EXPECT_EQ(last.spanned, c.spanned);
        ASSERT_EQ(last.options.monitors.size(), 2);
        EXPECT_EQ(last.options.monitors[1].geometry, QRect(QPoint(1280, 0), primary));
        // The picture is drawn across the whole canvas: the middle of each
        // screen it covers shows it.
        for (int x : {c.canvas.width() / 4, c.canvas.width() * 3 / 4})
            EXPECT_TRUE(nearColour(last.picture.pixel(x, c.canvas.height() / 2), Qt::blue, 24))
                << "x " << x;
    }
}
