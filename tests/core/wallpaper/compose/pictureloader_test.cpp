// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/wallpaper/composer.h"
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

// Stripes across and down over colour gradients: a shift of one canvas pixel
// or a seam between bands shows.
QImage detailed(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            line[x] = qRgb((x / 37) % 2 ? 220 : 40, (y / 41) % 2 ? 220 : 40,
                           (x + y) * 255 / (size.width() + size.height()));
        }
    }
    return img;
}

QByteArray encoded(const QImage& img, const char* format, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(92);
    writer.setProgressiveScanWrite(progressive);
    writer.write(img);
    return bytes;
}

// The wallpaper made from the bytes, loaded with that scope; tile layout, so
// no text.
QImage wallpaper(const QByteArray& bytes, QSize canvas, LoadScope scope)
{
    const LoadedPicture p = loadPicture(bytes, canvas, scope);
    if (!p.ok())
        return QImage();
    ComposeRequest r;
    r.picture = p.image;
    r.naturalSize = p.naturalSize;
    r.pictureRegion = p.region;
    r.canvasPixels = canvas;
    r.layoutIndex = 1;
    r.sourceName = QStringLiteral("/foto/prova.jpg");
    return composeOnScreenCanvas(std::move(r)).image;
}

// Mean difference of all channels of two pictures of one size, 0 to 255.
double meanDifference(const QImage& a, const QImage& b)
{
    qint64 total = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* la = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* lb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            total += std::abs(qRed(la[x]) - qRed(lb[x])) + std::abs(qGreen(la[x]) - qGreen(lb[x])) +
                     std::abs(qBlue(la[x]) - qBlue(lb[x]));
        }
    }
    return double(total) / (3.0 * a.width() * a.height());
}

// A baseline JPEG whose frame header claims another size: the data holds
// the original picture's few rows only.
QByteArray claimingSize(const QByteArray& jpeg, int width, int height)
{
    QByteArray out = jpeg;
    const int sof = int(out.indexOf(QByteArray("\xff\xc0", 2)));
    if (sof < 0)
        return QByteArray();
    qToBigEndian<quint16>(quint16(height), out.data() + sof + 5);
    qToBigEndian<quint16>(quint16(width), out.data() + sof + 7);
    return out;
}

} // namespace

TEST(PictureLoader, DrawnPartMakesTheSameWallpaperAsTheWholePicture)
{
    // The change's road (JPEGs decoded in bands straight to the drawn size,
    // other formats as before) against the whole picture shrunk by the
    // composer.
    const QImage landscape = detailed(QSize(1600, 1200));
    const QByteArray turnedJpeg = jpegBytes(detailed(QSize(1200, 900)));
    const struct
    {
        const char* what;
        QByteArray bytes;
        QSize canvas;
    } cases[] = {
        {"cut at top and bottom", jpegBytes(landscape), {480, 270}},
        {"black bands above and below", jpegBytes(detailed({2400, 800})), {480, 270}},
        {"portrait, bands at the sides", jpegBytes(detailed({1000, 1500})), {480, 270}},
        {"square, fitted to the height", jpegBytes(detailed({1200, 1200})), {480, 270}},
        {"square on a portrait screen", jpegBytes(detailed({1200, 1200})), {270, 480}},
        {"size the reduction does not divide", jpegBytes(detailed({1601, 1203})), {480, 270}},
        {"dual screen", jpegBytes(landscape), {1280, 512}},
        {"progressive", encoded(landscape, "jpeg", true), {480, 270}},
        {"grey", encoded(landscape.convertToFormat(QImage::Format_Grayscale8), "jpeg"), {480, 270}},
        {"EXIF 3: upside down", withOrientation(turnedJpeg, 3), {480, 270}},
        {"EXIF 6: a quarter clockwise", withOrientation(turnedJpeg, 6), {480, 270}},
        {"EXIF 8: a quarter anticlockwise", withOrientation(turnedJpeg, 8), {480, 270}},
        {"EXIF 5: transposed", withOrientation(turnedJpeg, 5), {480, 270}},
        {"smaller than drawn: enlarged", jpegBytes(detailed({320, 240})), {480, 270}},
        {"PNG", encoded(landscape, "png"), {480, 270}},
        {"BMP", encoded(landscape, "bmp"), {480, 270}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.bytes.isEmpty());
        const QImage banded = wallpaper(c.bytes, c.canvas, LoadScope::DrawnPart);
        const QImage whole = wallpaper(c.bytes, c.canvas, LoadScope::WholePicture);
        ASSERT_FALSE(banded.isNull());
        ASSERT_EQ(banded.size(), whole.size());
        // One canvas pixel of shift gives about 20 on these stripes.
        EXPECT_LT(meanDifference(banded, whole), 4.0);
    }
}

TEST(PictureLoader, DrawnPartIsNoLargerThanTheCanvasShows)
{
    // 4000 x 3000 on 1920 x 1080 is drawn 1920 x 1440 from y = -180; the
    // part decoded is the shown rows, widened to a whole step of the scale
    // (1440 drawn rows are 3000 picture rows: steps of 12 and 25), here none.
    const LoadedPicture p = loadPicture(bigJpeg(), QSize(1920, 1080), LoadScope::DrawnPart);
    ASSERT_TRUE(p.ok()) << p.failure.logText().toStdString();
    EXPECT_EQ(p.naturalSize, QSize(4000, 3000));
    EXPECT_EQ(p.region, QRect(0, 375, 4000, 2250));
    EXPECT_EQ(p.image.size(), QSize(1920, 1080));
    EXPECT_TRUE(near(p.image.pixel(10, 540), Qt::red));
    EXPECT_TRUE(near(p.image.pixel(1900, 540), Qt::blue));
}

TEST(PictureLoader, DrawnPartOfDamagedAndBoastfulFiles)
{
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false"));
    const QByteArray photo = bigJpeg();
    const QByteArray tiny = jpegBytes(halves(QSize(64, 64)));
    const struct
    {
        const char* what;
        QByteArray bytes;
        bool ok;
        QSize natural;
        QSize image;
        // What could be decoded is shown (rows up to lastShown are not
        // black); the rest of the part, from firstBlack on, is black.
        int lastShown;
        int firstBlack;
    } cases[] = {
        // 65,000 x 65,000 claimed: drawn 1080 x 1080, of which the data
        // reaches into the first row only. Decoded whole at 1/8 it took 420 MB.
        {"header claiming 65000 x 65000",
         claimingSize(tiny, 65000, 65000),
         true,
         {65000, 65000},
         {1080, 1080},
         0,
         1},
        // Cut after half its data: the upper half of the shown part is there.
        {"truncated half way",
         photo.left(photo.size() / 2),
         true,
         {4000, 3000},
         {1920, 1080},
         300,
         800},
        {"truncated in the header", photo.left(200), false, {}, {}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.bytes.isEmpty());
        QElapsedTimer timer;
        timer.start();
        const LoadedPicture p = loadPicture(c.bytes, QSize(1920, 1080), LoadScope::DrawnPart);
        EXPECT_LT(timer.elapsed(), 2000);
        ASSERT_EQ(p.ok(), c.ok) << p.failure.logText().toStdString();
        if (!c.ok) {
            EXPECT_TRUE(p.image.isNull());
            continue;
        }
        EXPECT_EQ(p.naturalSize, c.natural);
        ASSERT_EQ(p.image.size(), c.image);
        const int x = p.image.width() / 4;
        for (int y = 0; y <= c.lastShown; y += 50)
            EXPECT_NE(p.image.pixel(x, y), qRgb(0, 0, 0)) << y;
        for (int y = c.firstBlack; y < p.image.height(); y += 97)
            EXPECT_EQ(p.image.pixel(x, y), qRgb(0, 0, 0)) << y;
    }
    QLoggingCategory::setFilterRules(QString());
}

TEST(PictureLoader, DrawnPartOfALargeProgressivePhoto)
{
    // A 6000 x 4000 progressive file is decoded from its whole coefficient
    // buffer, still in bands to the drawn size.
    const QByteArray progressive = encoded(halves(QSize(6000, 4000)), "jpeg", true);
    const LoadedPicture p = loadPicture(progressive, QSize(1920, 1080), LoadScope::DrawnPart);
    ASSERT_TRUE(p.ok()) << p.failure.logText().toStdString();
    EXPECT_EQ(p.naturalSize, QSize(6000, 4000));
    EXPECT_EQ(p.image.width(), 1920);
    EXPECT_LE(p.image.height(), 1120);
    const int middle = p.image.height() / 2;
    EXPECT_TRUE(near(p.image.pixel(400, middle), Qt::red));
    EXPECT_TRUE(near(p.image.pixel(1500, middle), Qt::blue));
}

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
        ASSERT_TRUE(p.ok()) << p.failure.logText().toStdString();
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
        ASSERT_TRUE(p.ok()) << p.failure.logText().toStdString();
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
        EXPECT_TRUE(p.failure.logText().contains(QStringLiteral("too large")))
            << c.what << ": " << p.failure.logText().toStdString();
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
        EXPECT_TRUE(p.failure.logText().contains(path)) << p.failure.logText().toStdString();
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
    ASSERT_TRUE(p.ok()) << p.failure.logText().toStdString();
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
