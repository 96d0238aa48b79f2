// SPDX-License-Identifier: GPL-3.0-or-later

// The xvfb-tray test main: a tray host is running before the first test, so a
// tray icon really docks and is drawn.

#include "support/testfiles.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>

namespace {

int pixelsOfColour(const QColor& colour)
{
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(
        QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < shot.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
        for (int x = 0; x < shot.width(); ++x)
            count += line[x] == colour.rgb();
    }
    return count;
}

} // namespace

TEST(TrayHost, TrayIconIsDrawnInTheHost)
{
    ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable());

    const QColor colour(0xe0, 0x40, 0x10);
    ASSERT_EQ(pixelsOfColour(colour), 0);
    QPixmap pixmap(64, 64);
    pixmap.fill(colour);
    QSystemTrayIcon icon{QIcon(pixmap)};
    icon.show();
    // Whatever size the host gives the icon, it is more than a few pixels.
    EXPECT_TRUE(waitUntil([&] { return pixelsOfColour(colour) >= 100; }, 10000))
        << "the icon was not drawn on screen; colour pixels: " << pixelsOfColour(colour);
}
