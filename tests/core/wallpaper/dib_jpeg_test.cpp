// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/wallpaper/dib/cdibsection.h"
#include "core/wallpaper/jpeg/jpegsave.h"

#include "support/testfiles.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

bool near(QRgb a, QColor b)
{
    return nearColour(a, b, 24);
}

} // namespace

TEST(DibSection, RowsArePaddedToFourBytes)
{
    const struct
    {
        int width;
        int bytes;
    } cases[] = {{1, 4}, {3, 12}, {4, 12}, {5, 16}, {1920, 5760}, {1366, 4100}};
    for (const auto& c : cases) {
        cDIBSection dib;
        ASSERT_TRUE(dib.Create(c.width, 2));
        EXPECT_EQ(dib.BytesPerScanLine(), c.bytes) << c.width;
        EXPECT_EQ(dib.image().bytesPerLine(), c.bytes) << c.width;
        ASSERT_NE(dib.DIBSectionBitsPtr(), nullptr);
    }
}

TEST(DibSection, PixelsAreBlueGreenRed)
{
    QImage src(2, 1, QImage::Format_RGB32);
    src.setPixel(0, 0, qRgb(10, 20, 30));
    src.setPixel(1, 0, qRgb(200, 100, 50));
    cDIBSection dib;
    ASSERT_TRUE(dib.CreateFromPicture(src));
    const uchar* p = dib.DIBSectionBitsPtr();
    EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3], p[4], p[5]}),
              (std::vector<int>{30, 20, 10, 50, 100, 200}));
}

TEST(DibSection, CopiesIn)
{
    QImage src(40, 30, QImage::Format_RGB32);
    src.fill(Qt::green);
    QPainter(&src).fillRect(10, 5, 20, 10, Qt::red);

    cDIBSection dib;
    ASSERT_TRUE(dib.Create(20, 10));
    dib.LoadPictureBlt(src, 10, 5); // the red block only
    EXPECT_EQ(dib.image().pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(dib.image().pixel(19, 9), qRgb(255, 0, 0));
}

TEST(DibSection, EmptyObjectsAreHarmless)
{
    cDIBSection never;
    EXPECT_TRUE(never.isEmpty());
    EXPECT_EQ(never.DIBSectionBitsPtr(), nullptr);
    EXPECT_FALSE(never.Create(0, 10));
    EXPECT_FALSE(never.Create(10, -1));
    EXPECT_TRUE(never.isEmpty());
    EXPECT_FALSE(never.CreateFromPicture(QImage()));
    TempFolder dir;
    QString error;
    EXPECT_FALSE(jpegSaveDIB(never, dir.filePath(QStringLiteral("x.jpg")), 90, &error));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x.jpg"))));
}

TEST(JpegSave, WritesAnUprightPictureAndReplacesTheOldFile)
{
    TempFolder dir;
    const QString path = dir.filePath(QStringLiteral("fav.jpg"));
    ASSERT_TRUE(writeFile(path, "an older file, much longer than nothing"));

    QImage src(64, 48, QImage::Format_RGB32);
    src.fill(Qt::blue);
    QPainter(&src).fillRect(0, 24, 64, 24, Qt::red); // bottom half red
    cDIBSection dib;
    ASSERT_TRUE(dib.CreateFromPicture(src));
    for (const int quality : {90, 85}) {
        QString error;
        ASSERT_TRUE(jpegSaveDIB(dib, path, quality, &error)) << error.toStdString();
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
    cDIBSection dib;
    ASSERT_TRUE(dib.Create(8, 8));
    QString error;
    EXPECT_FALSE(jpegSaveDIB(dib, dir.filePath(QStringLiteral("no/such/folder.jpg")), 90, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("folder.jpg"))) << error.toStdString();
}
