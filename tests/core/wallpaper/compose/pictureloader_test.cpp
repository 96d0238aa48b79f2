#include "core/wallpaper/pictureloader.h"

#include "support/testfiles.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QLoggingCategory>
#include <QPainter>
#include <QRandomGenerator>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

QByteArray jpegBytes(const QImage& img, int quality = 90)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.write(img);
    return bytes;
}

// Left half red, right half blue, a green band across the top eighth.
QImage halves(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::red);
    QPainter p(&img);
    p.fillRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height(), Qt::blue);
    p.fillRect(0, 0, size.width(), size.height() / 8, Qt::green);
    return img;
}

// An APP1 Exif segment holding only the orientation tag, put after SOI.
QByteArray withOrientation(const QByteArray& jpeg, quint16 orientation)
{
    QByteArray tiff("II*\0\x08\0\0\0", 8);
    tiff += QByteArray("\x01\0", 2);                   // one entry
    tiff += QByteArray("\x12\x01\x03\0\x01\0\0\0", 8); // 0x0112, SHORT, count 1
    tiff += char(orientation & 0xff);
    tiff += char(orientation >> 8);
    tiff += QByteArray(2, '\0');
    tiff += QByteArray(4, '\0'); // no next IFD
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray app1("\xff\xe1", 2);
    app1 += char((body.size() + 2) >> 8);
    app1 += char((body.size() + 2) & 0xff);
    return jpeg.left(2) + app1 + body + jpeg.mid(2);
}

quint32 crc32(const QByteArray& data)
{
    quint32 crc = 0xffffffffu;
    for (const char c : data) {
        crc ^= uchar(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

bool near(QRgb a, QColor b)
{
    return nearColour(a, b, 40);
}

const QByteArray& bigJpeg()
{
    static const QByteArray bytes = jpegBytes(halves(QSize(4000, 3000)));
    return bytes;
}

} // namespace

TEST(PictureLoader, DecodesNoLargerThanTheCanvasNeeds)
{
    const struct
    {
        QSize canvas;
        QSize decoded;
    } cases[] = {
        {{}, {4000, 3000}},           // the picture canvas: full size
        {{3000, 2250}, {4000, 3000}}, // drawn 3000 x 2250: no step of 1/2 covers it
        {{2000, 1500}, {2000, 1500}}, // exactly half
        {{1920, 1080}, {2000, 1500}}, // drawn 1920 x 1440
        {{1000, 750}, {1000, 750}},   // exactly a quarter
        {{400, 300}, {500, 375}},     // an eighth is the most libjpeg shrinks
    };
    for (const auto& c : cases) {
        const LoadedPicture p = loadPicture(bigJpeg(), c.canvas);
        ASSERT_TRUE(p.ok()) << p.error.toStdString();
        EXPECT_EQ(p.naturalSize, QSize(4000, 3000));
        EXPECT_EQ(p.image.size(), c.decoded) << c.canvas.width();
        EXPECT_EQ(p.region, QRect(0, 0, 4000, 3000)) << c.canvas.width();
    }
    // A size that 2 does not divide loses its last column at half size.
    const LoadedPicture odd = loadPicture(jpegBytes(halves(QSize(2001, 1000))), QSize(800, 600));
    ASSERT_TRUE(odd.ok());
    EXPECT_EQ(odd.naturalSize, QSize(2001, 1000));
    EXPECT_EQ(odd.image.size(), QSize(1000, 500));
    EXPECT_EQ(odd.region, QRect(0, 0, 2000, 1000));
}

TEST(PictureLoader, ShownPartLeavesOutWhatTheCanvasCuts)
{
    // On 1920 x 1080 the picture is drawn 1920 x 1440 from y = -180: rows 375 to
    // 2625 of the 3000 are shown. The decoded band must hold all of them.
    const LoadedPicture p = loadPicture(bigJpeg(), QSize(1920, 1080), LoadScope::ShownPart);
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p.image.width(), 2000);
    EXPECT_EQ(p.image.height() * 2, p.region.height());
    EXPECT_LE(p.region.top(), 375);
    EXPECT_GE(p.region.bottom(), 2625);
    EXPECT_GT(p.region.top(), 300); // and not much more
    EXPECT_EQ(p.region.left(), 0);
    EXPECT_EQ(p.region.width(), 4000);
    // The band's content is where the region says: red left, blue right; the
    // green top eighth (rows 0-374) is left out.
    EXPECT_TRUE(near(p.image.pixel(10, p.image.height() / 2), Qt::red));
    EXPECT_TRUE(near(p.image.pixel(p.image.width() - 10, p.image.height() / 2), Qt::blue));
    EXPECT_FALSE(near(p.image.pixel(10, 20), Qt::green));

    // Nothing cut, nothing left out.
    const LoadedPicture all = loadPicture(bigJpeg(), QSize(1000, 750), LoadScope::ShownPart);
    EXPECT_EQ(all.region, QRect(0, 0, 4000, 3000));
}

TEST(PictureLoader, ExifOrientationIsApplied)
{
    // Orientation 6: the stored picture is turned a quarter clockwise to be
    // upright, so its left (red) half comes on top and its green top band goes
    // to the right edge.
    const QByteArray turned = withOrientation(jpegBytes(halves(QSize(1600, 1200))), 6);
    const struct
    {
        QSize canvas;
        QSize decoded;
    } cases[] = {
        {{}, {1200, 1600}},
        // Portrait now: fitted to the height, 225 x 300, so a quarter will do.
        {{300, 300}, {300, 400}},
    };
    for (const auto& c : cases) {
        const LoadedPicture p = loadPicture(turned, c.canvas);
        ASSERT_TRUE(p.ok()) << p.error.toStdString();
        EXPECT_EQ(p.naturalSize, QSize(1200, 1600));
        EXPECT_EQ(p.region, QRect(0, 0, 1200, 1600));
        ASSERT_EQ(p.image.size(), c.decoded);
        const int w = p.image.width();
        const int h = p.image.height();
        EXPECT_TRUE(near(p.image.pixel(w / 3, h / 4), Qt::red));
        EXPECT_TRUE(near(p.image.pixel(w / 3, h * 3 / 4), Qt::blue));
        EXPECT_TRUE(near(p.image.pixel(w - 3, h / 4), Qt::green));
    }
}

TEST(PictureLoader, PicturesTooLargeToDecodeAreRefused)
{
    // Headers only, each claiming a picture far beyond the memory cap.
    QByteArray ihdr("IHDR", 4);
    ihdr += QByteArray(8, '\0');
    qToBigEndian<quint32>(100000, ihdr.data() + 4);
    qToBigEndian<quint32>(100000, ihdr.data() + 8);
    ihdr += QByteArray("\x08\x02\0\0\0", 5); // 8-bit RGB
    auto chunk = [](const QByteArray& typeAndData) -> QByteArray {
        QByteArray out(4, '\0');
        qToBigEndian<quint32>(quint32(typeAndData.size() - 4), out.data());
        QByteArray crc(4, '\0');
        qToBigEndian<quint32>(crc32(typeAndData), crc.data());
        return out + typeAndData + crc;
    };
    const QByteArray png =
        QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk(ihdr) + chunk("IDAT") + chunk("IEND");

    QByteArray bmp(54, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    qToLittleEndian<quint32>(54, bmp.data() + 10);
    qToLittleEndian<quint32>(40, bmp.data() + 14);
    // Qt itself refuses bitmaps over 16384 x 16384; this one it would decode.
    qToLittleEndian<qint32>(16000, bmp.data() + 18);
    qToLittleEndian<qint32>(16000, bmp.data() + 22);
    qToLittleEndian<quint16>(1, bmp.data() + 26);
    qToLittleEndian<quint16>(24, bmp.data() + 28);

    // A progressive JPEG keeps every coefficient of the picture in memory, however
    // small it is decoded: 60000 x 60000 would take about 10 GB.
    QByteArray progressive("\xff\xd8\xff\xc2\0\x11\x08", 7);
    progressive += QByteArray("\xea\x60\xea\x60\x03", 5);
    progressive += QByteArray("\x01\x22\0\x02\x11\x01\x03\x11\x01", 9);
    progressive += QByteArray("\xff\xda\0\x0c\x03\x01\0\x02\x11\x03\x11\0\x3f\0", 14);
    progressive += QByteArray("\xff\xd9", 2);

    const struct
    {
        const char* what;
        QByteArray bytes;
    } cases[] = {{"PNG", png}, {"BMP", bmp}, {"progressive JPEG", progressive}};
    for (const auto& c : cases) {
        QElapsedTimer timer;
        timer.start();
        const LoadedPicture p = loadPicture(c.bytes, QSize(1920, 1080));
        EXPECT_FALSE(p.ok()) << c.what;
        EXPECT_TRUE(p.image.isNull()) << c.what;
        EXPECT_TRUE(p.error.contains(QStringLiteral("too large")))
            << c.what << ": " << p.error.toStdString();
        EXPECT_LT(timer.elapsed(), 2000) << c.what;
    }
}

TEST(PictureLoader, UnreadableInputIsAnErrorWithAReason)
{
    TempFolder dir;
    const QString junk = dir.filePath(QStringLiteral("junk.jpg"));
    ASSERT_TRUE(writeFile(junk, QByteArray(5000, 'x')));
    const QString truncatedHeader = dir.filePath(QStringLiteral("cut.jpg"));
    ASSERT_TRUE(writeFile(truncatedHeader, bigJpeg().left(20)));

    for (const QString& path : {junk, truncatedHeader, dir.filePath(QStringLiteral("none.jpg"))}) {
        const LoadedPicture p = loadPicture(path, QSize(1920, 1080));
        EXPECT_FALSE(p.ok()) << path.toStdString();
        EXPECT_TRUE(p.error.contains(path)) << p.error.toStdString();
    }
    EXPECT_FALSE(loadPicture(QByteArray(), QSize(100, 100)).ok());
}

TEST(PictureLoader, OtherFormatsAndNamesThatLie)
{
    // A BMP under a .jpg name, as a download can be: the content decides.
    TempFolder dir;
    const QString path = dir.filePath(QStringLiteral("FromNET.jpg"));
    ASSERT_TRUE(halves(QSize(640, 480)).save(path, "BMP"));
    const LoadedPicture p = loadPicture(path, QSize(320, 240));
    ASSERT_TRUE(p.ok()) << p.error.toStdString();
    EXPECT_EQ(p.naturalSize, QSize(640, 480));
    EXPECT_EQ(p.region, QRect(0, 0, 640, 480));
    EXPECT_TRUE(near(p.image.pixel(p.image.width() / 4, p.image.height() / 2), Qt::red));
}

TEST(PictureLoader, DamagedDataNeverCrashes)
{
    // Every truncation of a small picture with an Exif block, and random bytes
    // written over its headers: an answer each time, ok or not.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false"));
    const QByteArray good = withOrientation(jpegBytes(halves(QSize(64, 48))), 6);
    for (int n = 0; n <= good.size(); n += 7) {
        const LoadedPicture p = loadPicture(good.left(n), QSize(32, 32));
        EXPECT_EQ(p.ok(), !p.image.isNull());
    }
    QRandomGenerator rng(11);
    for (int i = 0; i < 300; ++i) {
        QByteArray bad = good;
        for (int k = 0; k < 4; ++k)
            bad[int(rng.bounded(std::min<qsizetype>(240, bad.size())))] = char(rng.bounded(256));
        const LoadedPicture p = loadPicture(bad, QSize(32, 32));
        EXPECT_EQ(p.ok(), !p.image.isNull());
    }
    QLoggingCategory::setFilterRules(QString());
}
