// SPDX-License-Identifier: GPL-3.0-or-later

// End to end: Parvela starts with one ticked folder of three pictures, changes
// the wallpaper once at start-up and quits; the root window of the X server
// then shows the second picture, fitted, exactly as "FromNET.bmp" holds it.

#include "support/parvelaonxvfb.h"
#include "support/testfiles.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

QImage picture(QColor colour)
{
    QImage img(1600, 1200, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

// Where the tray host draws its panel over the root window.
QRect trayPanel(const QProcessEnvironment& env)
{
    QRect area;
    const ProcessResult found =
        runProcess(QStringLiteral("sh"),
                   {QStringLiteral("-c"),
                    QStringLiteral("for w in $(xdotool search --onlyvisible --class trayer); do "
                                   "xdotool getwindowgeometry --shell $w; done")},
                   env, 5000);
    int vx = 0, vy = 0, vw = 0;
    for (const QString& line : found.out.split(u'\n')) {
        const QStringList kv = line.split(u'=');
        if (kv.size() != 2)
            continue;
        const int v = kv[1].toInt();
        if (kv[0] == u"X")
            vx = v;
        else if (kv[0] == u"Y")
            vy = v;
        else if (kv[0] == u"WIDTH")
            vw = v;
        else if (kv[0] == u"HEIGHT")
            area |= QRect(vx, vy, vw, v);
    }
    return area;
}

} // namespace

TEST(WallpaperEndToEnd, ChangeOnStartAndQuitSetsTheSecondPicture)
{
    ASSERT_NE(XvfbSession::primary(), nullptr);
    TempFolder dir;
    const QString pics = dir.filePath(QStringLiteral("pics"));
    ASSERT_TRUE(QDir().mkpath(pics));
    ASSERT_TRUE(picture(Qt::red).save(pics + QStringLiteral("/1.bmp")));
    ASSERT_TRUE(picture(Qt::green).save(pics + QStringLiteral("/2.bmp")));
    ASSERT_TRUE(picture(Qt::blue).save(pics + QStringLiteral("/3.bmp")));
    const QString home = dir.filePath(QStringLiteral("home"));
    ASSERT_TRUE(
        writeFile(home + QStringLiteral("/Parvela.ini"),
                  "[Folders]\r\nNumber=1\r\nFolder0001=" + pics.toUtf8() +
                      "\r\nFolder1001=1\r\n[Auto]\r\nChangeOnRun=1\r\nCloseOnChange=1\r\n"));

    ParvelaOnXvfb parvela(home);
    parvela.useRootWindow();
    ASSERT_TRUE(parvela.runToEnd(30000));

    const QImage bmp(home + QStringLiteral("/FromNET.bmp"));
    ASSERT_FALSE(bmp.isNull());
    const QImage root = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(
        QImage::Format_RGB32);
    ASSERT_EQ(bmp.size(), root.size());
    // Every pixel but those under the tray host's panel is the bitmap's.
    const QRect panel = trayPanel(parvela.environment());
    const QImage expected = bmp.convertToFormat(QImage::Format_RGB32);
    int differing = 0;
    for (int y = 0; y < root.height(); ++y) {
        for (int x = 0; x < root.width(); ++x) {
            if (!panel.contains(x, y) && root.pixel(x, y) != expected.pixel(x, y))
                ++differing;
        }
    }
    EXPECT_EQ(differing, 0);

    // 1600 × 1200 on 1920 × 1080: drawn 1920 × 1440, so green to every edge
    // but for the credit line in the bottom-right corner.
    EXPECT_EQ(root.pixel(960, 540), qRgb(0, 255, 0));
    EXPECT_EQ(root.pixel(0, 0), qRgb(0, 255, 0));
    EXPECT_EQ(root.pixel(1919, 0), qRgb(0, 255, 0));
    int textPixels = 0;
    for (int y = 1000; y < 1080; ++y) {
        for (int x = 1500; x < 1920; ++x)
            textPixels += root.pixel(x, y) != qRgb(0, 255, 0);
    }
    EXPECT_GT(textPixels, 50) << "no credit text in the bottom-right corner";
}
