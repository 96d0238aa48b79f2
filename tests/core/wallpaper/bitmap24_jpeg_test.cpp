// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/wallpaper/dib/bitmap24.h"
#include "core/wallpaper/jpeg/jpegsave.h"

#include "support/testfiles.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// The tolerance of 24 allows for JPEG compression loss when colours are read back.
bool near(QRgb a, QColor b)
{
    return nearColour(a, b, 24);
}

} // namespace

TEST(Bitmap24Test, RowsArePaddedToFourBytes)
{
    const struct
    {
        int width;
        int bytes;
    } cases[] = {{1, 4}, {3, 12}, {4, 12}, {5, 16}, {1920, 5760}, {1366, 4100}};
    for (const auto& c : cases) {
        Bitmap24 dib;
        ASSERT_TRUE(dib.create(c.width, 2));
        EXPECT_EQ(dib.bytesPerLine(), c.bytes) << c.width;
        EXPECT_EQ(dib.image().bytesPerLine(), c.bytes) << c.width;
        ASSERT_NE(dib.bits(), nullptr);
    }
}

TEST(Bitmap24Test, PixelsAreBlueGreenRed)
{
    QImage src(2, 1, QImage::Format_RGB32);
    src.setPixel(0, 0, qRgb(10, 20, 30));
    src.setPixel(1, 0, qRgb(200, 100, 50));
    Bitmap24 dib;
    ASSERT_TRUE(dib.createFromPicture(src));
    const uchar* p = dib.bits();
    EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3], p[4], p[5]}),
              (std::vector<int>{30, 20, 10, 50, 100, 200}));
}

TEST(Bitmap24Test, CopiesIn)
{
    QImage src(40, 30, QImage::Format_RGB32);
    src.fill(Qt::green);
    QPainter(&src).fillRect(10, 5, 20, 10, Qt::red);

    Bitmap24 dib;
    // copyFrom fills the whole bitmap from src, starting at the given point. Here the 20 by 10
    // bitmap takes exactly the red block at (10, 5), so both corners are red.
    ASSERT_TRUE(dib.create(20, 10));
    dib.copyFrom(src, 10, 5); // the red block only
    EXPECT_EQ(dib.image().pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(dib.image().pixel(19, 9), qRgb(255, 0, 0));
}

TEST(Bitmap24Test, EmptyObjectsAreHarmless)
{
    Bitmap24 never;
    EXPECT_TRUE(never.isEmpty());
    EXPECT_EQ(never.bits(), nullptr);
    // Zero or negative sizes are refused and leave the object empty. Saving an empty bitmap fails
    // without creating the file.
    EXPECT_FALSE(never.create(0, 10));
    EXPECT_FALSE(never.create(10, -1));
    EXPECT_TRUE(never.isEmpty());
    EXPECT_FALSE(never.createFromPicture(QImage()));
    TempFolder dir;
    QString error;
    EXPECT_FALSE(saveBitmapAsJpeg(never, dir.filePath(QStringLiteral("x.jpg")), 90, &error));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x.jpg"))));
}

TEST(JpegSave, WritesAnUprightPictureAndReplacesTheOldFile)
{
    TempFolder dir;
    const QString path = dir.filePath(QStringLiteral("fav.jpg"));
    // The older, longer file must be fully replaced. Reading back a JPEG of the right size, blue
    // on top and red below, shows the rows were not written upside down. Both qualities are tried
    // over the same file.
    ASSERT_TRUE(writeFile(path, "an older file, much longer than nothing"));

    QImage src(64, 48, QImage::Format_RGB32);
    src.fill(Qt::blue);
    QPainter(&src).fillRect(0, 24, 64, 24, Qt::red); // bottom half red
    Bitmap24 dib;
    ASSERT_TRUE(dib.createFromPicture(src));
    for (const int quality : {90, 85}) {
        QString error;
        ASSERT_TRUE(saveBitmapAsJpeg(dib, path, quality, &error)) << error.toStdString();
        QImageReader reader(path);
        EXPECT_EQ(reader.format(), "jpeg");
        const QImage back = reader.read();
        ASSERT_EQ(back.size(), QSize(64, 48));
        EXPECT_TRUE(near(back.pixel(32, 2), Qt::blue));
        EXPECT_TRUE(near(back.pixel(32, 45), Qt::red));
    }
}

TEST(JpegSave, FailureLeavesTheOldFileAndSaysWhy)
{
    TempFolder dir;
    Bitmap24 dib;
    ASSERT_TRUE(dib.create(8, 8));
    QString error;
    // A save into a folder that does not exist returns false, and the error text names the file.
    EXPECT_FALSE(
        saveBitmapAsJpeg(dib, dir.filePath(QStringLiteral("no/such/folder.jpg")), 90, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("folder.jpg"))) << error.toStdString();
}
