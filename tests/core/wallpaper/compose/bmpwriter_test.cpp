// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/wallpaper/bmpwriter.h"

#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

// Builds the value from four little-endian bytes starting at byte at, and the uchar casts stop
// bytes of 0x80 or more from being sign-extended.
quint32 le32(const QByteArray& b, int at)
{
    return quint32(uchar(b[at])) | quint32(uchar(b[at + 1])) << 8 |
           quint32(uchar(b[at + 2])) << 16 | quint32(uchar(b[at + 3])) << 24;
}

quint16 le16(const QByteArray& b, int at)
{
    return quint16(uchar(b[at]) | uchar(b[at + 1]) << 8);
}

// The fixed seed 7 gives the same opaque random pixels on every run. The image is filled as RGB32
// and then converted, so a format such as Grayscale8 may lose colour, but the tests compare
// against the converted image.
QImage noise(QSize size, QImage::Format format)
{
    QImage img(size, QImage::Format_RGB32);
    QRandomGenerator rng(7);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = 0xff000000u | rng.bounded(0x1000000u);
    }
    return img.convertToFormat(format);
}

} // namespace

// A row holds 3 * 3 = 9 pixel bytes, padded to the next multiple of 4, which is 12. Two rows give
// 24 bytes, and 54 header bytes plus 24 give the 78-byte file.
TEST(BmpWriter, HeaderBottomUpRowsAndPadding)
{
    // 3 pixels of 3 bytes: each row padded with 3 zero bytes to 12.
    QImage img(3, 2, QImage::Format_RGB32);
    img.setPixel(0, 0, qRgb(1, 2, 3));
    img.setPixel(1, 0, qRgb(4, 5, 6));
    img.setPixel(2, 0, qRgb(7, 8, 9));
    img.setPixel(0, 1, qRgb(10, 11, 12));
    img.setPixel(1, 1, qRgb(13, 14, 15));
    img.setPixel(2, 1, qRgb(16, 17, 18));
    // These dots-per-metre values are expected back at header offsets 38 and 42.
    img.setDotsPerMeterX(3780);
    img.setDotsPerMeterY(3780);

    TempFolder dir;
    const QString path = dir.filePath(QStringLiteral("FromNET.bmp"));
    Failure failure;
    ASSERT_TRUE(saveBmp24(img, path, &failure)) << failure.logText().toStdString();
    const QByteArray b = readFile(path);
    ASSERT_EQ(b.size(), 54 + 2 * 12);
    EXPECT_EQ(b.left(2), QByteArray("BM"));
    EXPECT_EQ(le32(b, 2), 78u);  // file size
    EXPECT_EQ(le32(b, 6), 0u);   // reserved
    EXPECT_EQ(le32(b, 10), 54u); // pixels offset
    EXPECT_EQ(le32(b, 14), 40u); // BITMAPINFOHEADER
    EXPECT_EQ(le32(b, 18), 3u);  // width
    EXPECT_EQ(le32(b, 22), 2u);  // height, positive: bottom-up
    EXPECT_EQ(le16(b, 26), 1);   // planes
    EXPECT_EQ(le16(b, 28), 24);  // bits per pixel
    EXPECT_EQ(le32(b, 30), 0u);  // BI_RGB
    EXPECT_EQ(le32(b, 34), 24u); // pixel bytes
    EXPECT_EQ(le32(b, 38), 3780u);
    EXPECT_EQ(le32(b, 42), 3780u);
    EXPECT_EQ(le32(b, 46), 0u);
    EXPECT_EQ(le32(b, 50), 0u);
    // Because the height is positive, image row 1 is stored first at offset 54 and row 0 at offset
    // 66. Each pixel's channels appear in reverse of qRgb order, followed by the padding bytes.
    const QByteArray bottomRow("\x0c\x0b\x0a\x0f\x0e\x0d\x12\x11\x10\0\0\0", 12);
    const QByteArray topRow("\x03\x02\x01\x06\x05\x04\x09\x08\x07\0\0\0", 12);
    EXPECT_EQ(b.mid(54, 12), bottomRow);
    EXPECT_EQ(b.mid(66, 12), topRow);
}

TEST(BmpWriter, ReadsBackEqualFromAnyFormat)
{
    // The first case gives 4100 * 768 = 3148800 pixel bytes.
    const struct
    {
        QSize size;
        QImage::Format format;
    } cases[] = {
        // 4098 bytes a row, padded to 4100; over 3 MB, so written in several pieces.
        {{1366, 768}, QImage::Format_RGB32},   {{1, 1}, QImage::Format_RGB32},
        {{333, 3}, QImage::Format_RGB888},     {{257, 5}, QImage::Format_ARGB32_Premultiplied},
        {{101, 7}, QImage::Format_Grayscale8},
    };
    TempFolder dir;
    const QString path = dir.filePath(QStringLiteral("FromNET.bmp"));
    for (const auto& c : cases) {
        const QImage img = noise(c.size, c.format);
        Failure failure;
        ASSERT_TRUE(saveBmp24(img, path, &failure)) << failure.logText().toStdString();
        // The file is read back with Qt's own BMP reader, and both sides are converted to RGB32,
        // so only pixel values are compared and not storage formats.
        QImageReader reader(path);
        const QImage back = reader.read();
        ASSERT_FALSE(back.isNull()) << reader.errorString().toStdString();
        EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32),
                  img.convertToFormat(QImage::Format_RGB32))
            << c.size.width() << "x" << c.size.height() << " format " << int(c.format);
    }
}

TEST(BmpWriter, ReplacesTheOldFileOrLeavesItAsItWas)
{
    TempFolder dir;
    const QString path = dir.filePath(QStringLiteral("FromNET.bmp"));
    ASSERT_TRUE(writeFile(path, "the previous wallpaper"));

    Failure failure;
    // A null image fails with FileNotWritten, and the existing file keeps its old bytes.
    EXPECT_FALSE(saveBmp24(QImage(), path, &failure));
    EXPECT_EQ(failure.code, FailureCode::FileNotWritten);
    EXPECT_EQ(readFile(path), QByteArray("the previous wallpaper"));

    // The failure is reset so that fields left over from the previous call cannot satisfy the
    // checks below.
    failure = {};
    const QString nowhere = dir.filePath(QStringLiteral("no/such/folder/FromNET.bmp"));
    EXPECT_FALSE(saveBmp24(noise({4, 4}, QImage::Format_RGB32), nowhere, &failure));
    EXPECT_EQ(failure.code, FailureCode::FileNotWritten);
    EXPECT_EQ(failure.subject, nowhere);
    EXPECT_FALSE(failure.reason.isEmpty());

    ASSERT_TRUE(saveBmp24(noise({4, 4}, QImage::Format_RGB32), path, &failure));
    EXPECT_EQ(readFile(path).left(2), QByteArray("BM"));
    // After a successful save, the folder holds only the target file, with no temporary file left
    // beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("FromNET.bmp")});
}
