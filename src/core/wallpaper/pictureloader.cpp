// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/wallpaper/pictureloader.h"

#include "core/wallpaper/composer.h"
#include "core/wallpaper/jpeg/jpegbands.h"
#include "core/wallpaper/largeimage.h"

#include <QBuffer>
#include <QFile>
#include <QImageIOHandler>
#include <QImageReader>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>

namespace {

// What the frame header of a JPEG tells before anything is decoded.
struct JpegFrame
{
    QSize size;
    int components = 0;
    // Progressive and multi-scan files are decoded through a buffer holding
    // every DCT coefficient of the picture, whatever the output scale.
    qint64 coefficientBytes = 0;
};

bool readBytes(QIODevice& dev, char* into, qint64 n)
{
    return dev.read(into, n) == n;
}

int be16(const uchar* p)
{
    return (p[0] << 8) | p[1];
}

// libpng allocates a chunk's buffer at the size the chunk claims before it
// reads it, so a few bytes claiming a chunk of a gigabyte cost that much
// memory. False when the data is a PNG with such a chunk (one that would run
// past the end of the data); true for everything else.
bool pngChunksFit(QIODevice& dev)
{
    static constexpr char signature[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1A', '\n'};
    char head[8];
    if (!dev.seek(0) || !readBytes(dev, head, 8) || !std::equal(head, head + 8, signature))
        return true;
    const qint64 size = dev.size();
    qint64 at = 8;
    while (at + 8 <= size) {
        uchar chunk[8];
        if (!dev.seek(at) || !readBytes(dev, reinterpret_cast<char*>(chunk), 8))
            return true;
        const quint32 length = quint32(chunk[0]) << 24 | quint32(chunk[1]) << 16 |
                               quint32(chunk[2]) << 8 | quint32(chunk[3]);
        if (length > 0x7FFFFFFFu || at + 12 + qint64(length) > size)
            return false;
        if (std::equal(chunk + 4, chunk + 8, "IEND"))
            break;
        at += 12 + qint64(length);
    }
    return true;
}

// Walks the markers up to the first scan. Nothing when the data is not a JPEG
// or ends before a frame header; the decoder then has the last word.
std::optional<JpegFrame> scanJpeg(QIODevice& dev)
{
    uchar head[3];
    if (!readBytes(dev, reinterpret_cast<char*>(head), 3) || head[0] != 0xFF || head[1] != 0xD8 ||
        head[2] != 0xFF)
        return std::nullopt;
    dev.seek(2);

    std::optional<JpegFrame> frame;
    bool progressive = false;
    int components = 0;
    for (int guard = 0; guard < 4096; ++guard) {
        char c = 0;
        do {
            if (!dev.getChar(&c))
                return std::nullopt;
        } while (uchar(c) != 0xFF);
        do {
            if (!dev.getChar(&c))
                return std::nullopt;
        } while (uchar(c) == 0xFF);
        const int marker = uchar(c);
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
            continue;
        if (marker == 0xD9)
            return std::nullopt;
        uchar len[2];
        if (!readBytes(dev, reinterpret_cast<char*>(len), 2) || be16(len) < 2)
            return std::nullopt;
        const int length = be16(len) - 2;
        const bool isFrame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (isFrame) {
            QByteArray body = dev.read(length);
            const auto* p = reinterpret_cast<const uchar*>(body.constData());
            if (body.size() < 6)
                return std::nullopt;
            components = p[5];
            if (body.size() < 6 + 3 * components || components == 0)
                return std::nullopt;
            const qint64 height = be16(p + 1);
            const qint64 width = be16(p + 3);
            progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
            int hMax = 1, vMax = 1;
            for (int i = 0; i < components; ++i) {
                hMax = std::max(hMax, p[6 + 3 * i + 1] >> 4);
                vMax = std::max(vMax, p[6 + 3 * i + 1] & 0x0F);
            }
            qint64 coefficients = 0;
            for (int i = 0; i < components; ++i) {
                const int h = std::max(1, p[6 + 3 * i + 1] >> 4);
                const int v = std::max(1, p[6 + 3 * i + 1] & 0x0F);
                const qint64 blocksX = ((width * h + hMax - 1) / hMax + 7) / 8;
                const qint64 blocksY = ((height * v + vMax - 1) / vMax + 7) / 8;
                const qint64 roundedX = (blocksX + h - 1) / h * h;
                const qint64 roundedY = (blocksY + v - 1) / v * v;
                coefficients += roundedX * roundedY * 64 * 2;
            }
            frame = JpegFrame{QSize(int(width), int(height)), components, coefficients};
            continue;
        }
        if (marker == 0xDA) {
            char scanComponents = 0;
            if (!frame || !dev.getChar(&scanComponents))
                return std::nullopt;
            if (!progressive && uchar(scanComponents) >= components)
                frame->coefficientBytes = 0;
            return frame;
        }
        if (dev.pos() + length > dev.size() || !dev.seek(dev.pos() + length))
            return std::nullopt;
    }
    return std::nullopt;
}

QSize ceilSize(QSizeF s)
{
    return QSize(int(std::ceil(s.width() - 1e-3)), int(std::ceil(s.height() - 1e-3)));
}

Failure tooLarge(QSize size)
{
    return Failure::of(FailureCode::PictureTooLarge, QString(),
                       QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()));
}

Failure unreadable(const QString& why)
{
    return Failure::of(FailureCode::PictureUnreadable, QString(), why);
}

Failure undecodable(const QString& why)
{
    return Failure::of(FailureCode::PictureUndecodable, QString(), why);
}

// How to ask the JPEG decoder, in the file's own orientation. libjpeg shrinks
// by 1/2, 1/4 or 1/8 while decoding, exactly and fast; the largest that still
// covers the drawn size is taken. Its clipping, which needs edges on multiples
// of that divisor, leaves out what the canvas cuts away and trims a picture
// whose size the divisor does not divide by at most divisor - 1 edge pixels,
// so that the decoder never has to rescale its output (Qt would do that with a
// slow smoothing pass). Turned pictures are clipped by nothing.
struct DecodePlan
{
    int divisor = 1;
    QRect clip;     // in the file's pixels; empty: the whole picture
    QSize produced; // what the decoder allocates
};

DecodePlan planJpegDecode(QSize stored, QSize drawn, const QRect& band, bool upright)
{
    DecodePlan plan;
    for (int d : {8, 4, 2}) {
        const bool divides = stored.width() % d == 0 && stored.height() % d == 0;
        if ((upright || divides) && stored.width() / d >= drawn.width() &&
            stored.height() / d >= drawn.height()) {
            plan.divisor = d;
            break;
        }
    }
    const int d = plan.divisor;
    const QRect wanted = upright ? band : QRect(QPoint(0, 0), stored);
    const int x0 = wanted.left() / d * d;
    const int y0 = wanted.top() / d * d;
    const int x1 = std::min(stored.width() / d * d, (wanted.right() + d) / d * d);
    const int y1 = std::min(stored.height() / d * d, (wanted.bottom() + d) / d * d);
    const QRect clip(x0, y0, x1 - x0, y1 - y0);
    if (clip != QRect(QPoint(0, 0), stored))
        plan.clip = clip;
    plan.produced = (plan.clip.isEmpty() ? stored : plan.clip.size()) / d;
    return plan;
}

// The part of the picture (in its pixels) that lands on the canvas, widened by
// a few pixels against rounding. The whole picture when nothing is cut, and
// for a nearly square picture, which the composer's fit in twips could turn
// the other way on a screen with oblong pixels.
QRect shownBand(QSize picture, QSize canvas)
{
    const QRect whole(QPoint(0, 0), picture);
    if (std::abs(picture.width() - picture.height()) <
        std::max(picture.width(), picture.height()) / 20)
        return whole;
    const QRectF drawn = fitRect(QSizeF(picture), QSizeF(canvas));
    const QRectF onCanvas = drawn.intersected(QRectF(QPointF(0, 0), QSizeF(canvas)));
    if (onCanvas.isEmpty())
        return whole;
    const double kx = picture.width() / drawn.width();
    const double ky = picture.height() / drawn.height();
    const int margin = 16;
    const QRect band(QPoint(int(std::floor((onCanvas.left() - drawn.left()) * kx)) - margin,
                            int(std::floor((onCanvas.top() - drawn.top()) * ky)) - margin),
                     QPoint(int(std::ceil((onCanvas.right() - drawn.left()) * kx)) + margin,
                            int(std::ceil((onCanvas.bottom() - drawn.top()) * ky)) + margin));
    return band.intersected(whole);
}

// One direction of the shown part of a picture drawn over `drawn` canvas
// pixels from `picture` pixels. Every drawn / g canvas pixels are exactly
// picture / g picture pixels (g their greatest common divisor): the shown
// span [from, to) of the drawn pixels is widened to those steps, so that the
// part of the picture taken lands on whole canvas pixels.
struct Span
{
    int picture0, picture1; // picture pixels
    int drawn0, drawn1;     // drawn pixels
};

Span snapSpan(int from, int to, int drawn, int picture)
{
    const int g = std::gcd(drawn, picture);
    const int drawnStep = drawn / g;
    const int pictureStep = picture / g;
    const int k0 = from / drawnStep;
    const int k1 = (to + drawnStep - 1) / drawnStep;
    return {k0 * pictureStep, k1 * pictureStep, k0 * drawnStep, k1 * drawnStep};
}

// As QImageReader turns a picture upright: mirror and flip first, then a
// quarter turn clockwise.
QImage turnUpright(QImage image, QImageIOHandler::Transformations turn)
{
    image = std::move(image).mirrored(turn & QImageIOHandler::TransformationMirror,
                                      turn & QImageIOHandler::TransformationFlip);
    if (turn & QImageIOHandler::TransformationRotate90)
        image = image.transformed(QTransform().rotate(90));
    return image;
}

// LoadScope::DrawnPart for a JPEG: nothing when the picture is drawn larger
// than it is (the composer enlarges it) or its colours are not ones the
// banded decoder draws; the caller then takes the ordinary road.
std::optional<LoadedPicture> loadBanded(QIODevice& device, const JpegFrame& jpeg, QSize stored,
                                        QImageIOHandler::Transformations turn, QSize target)
{
    const bool turned = turn & QImageIOHandler::TransformationRotate90;
    const QSize natural = turned ? stored.transposed() : stored;
    const QRect whole = drawnPixels(natural, target);
    if (whole.isEmpty() || whole.width() > natural.width() || whole.height() > natural.height())
        return std::nullopt;

    // Turned pictures are decoded whole, then turned.
    const bool upright = turn == QImageIOHandler::TransformationNone;
    QRect shown = whole.intersected(QRect(QPoint(0, 0), target)).translated(-whole.topLeft());
    if (!upright || shown.isEmpty())
        shown = QRect(QPoint(0, 0), whole.size());
    const Span xs = snapSpan(shown.left(), shown.right() + 1, whole.width(), natural.width());
    const Span ys = snapSpan(shown.top(), shown.bottom() + 1, whole.height(), natural.height());
    const QRect region(xs.picture0, ys.picture0, xs.picture1 - xs.picture0,
                       ys.picture1 - ys.picture0);
    const QSize drawn(xs.drawn1 - xs.drawn0, ys.drawn1 - ys.drawn0);

    JpegBandsRequest request;
    request.part = turned ? QRect(QPoint(0, 0), stored) : region;
    request.output = turned ? drawn.transposed() : drawn;
    for (int d : {8, 4, 2}) {
        if (request.part.width() >= request.output.width() * d &&
            request.part.height() >= request.output.height() * d) {
            request.divisor = d;
            break;
        }
    }

    LoadedPicture out;
    if (jpeg.coefficientBytes > MaxDecodeBytes) {
        out.failure = tooLarge(stored);
        return out;
    }
    if (!device.seek(0)) {
        out.failure = unreadable(device.errorString());
        return out;
    }
    JpegBands bands = decodeJpegBands(device, request);
    if (bands.unsupported)
        return std::nullopt;
    if (!bands.ok()) {
        out.failure = undecodable(bands.error);
        return out;
    }
    out.image = upright ? std::move(bands.image) : turnUpright(std::move(bands.image), turn);
    out.naturalSize = natural;
    out.region = region;
    return out;
}

LoadedPicture load(QIODevice& device, QSize target, LoadScope scope)
{
    LoadedPicture out;
    auto fail = [&out](const Failure& why) {
        out.failure = why;
        out.image = QImage();
        return out;
    };

    const std::optional<JpegFrame> jpeg = scanJpeg(device);
    if (!device.seek(0))
        return fail(unreadable(device.errorString()));
    if (!pngChunksFit(device))
        return fail(
            undecodable(QStringLiteral("a PNG chunk claims more bytes than the file holds")));
    if (!device.seek(0))
        return fail(unreadable(device.errorString()));

    QImageReader reader(&device);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(int(MaxDecodeBytes / (1024 * 1024)));
    if (!reader.canRead())
        return fail(unreadable(reader.errorString()));

    QSize stored = reader.size();
    if (jpeg && jpeg->size.isValid() && !jpeg->size.isEmpty())
        stored = jpeg->size;
    const QImageIOHandler::Transformations turn = reader.transformation();
    const bool turned = turn & QImageIOHandler::TransformationRotate90;
    const bool known = stored.isValid() && !stored.isEmpty();
    const QSize natural = turned ? stored.transposed() : stored;

    DecodePlan plan{1, QRect(), stored};
    const bool fitted = known && target.isValid() && !target.isEmpty();
    if (scope == LoadScope::DrawnPart && fitted && jpeg) {
        if (std::optional<LoadedPicture> banded = loadBanded(device, *jpeg, stored, turn, target))
            return *banded;
        if (!device.seek(0))
            return fail(unreadable(device.errorString()));
        return load(device, target, LoadScope::ShownPart);
    }
    if (fitted && jpeg && reader.supportsOption(QImageIOHandler::ScaledSize) &&
        reader.supportsOption(QImageIOHandler::ClipRect)) {
        const QSize drawn = ceilSize(fitRect(QSizeF(natural), QSizeF(target)).size());
        const bool upright = turn == QImageIOHandler::TransformationNone;
        const QRect band = scope != LoadScope::WholePicture ? shownBand(stored, target)
                                                            : QRect(QPoint(0, 0), stored);
        plan = planJpegDecode(stored, turned ? drawn.transposed() : drawn, band, upright);
    }
    if (known) {
        const qint64 pixelBytes = qint64(plan.produced.width()) * plan.produced.height() * 4;
        const qint64 bufferBytes = jpeg ? jpeg->coefficientBytes : 0;
        if (pixelBytes + bufferBytes > MaxDecodeBytes)
            return fail(tooLarge(stored));
    }
    if (!plan.clip.isEmpty())
        reader.setClipRect(plan.clip);
    if (plan.divisor > 1)
        reader.setScaledSize(plan.produced);

    // The JPEG decoder writes into an image of its output size and format when
    // it is given one, so the large buffer can come from huge pages.
    QImage image;
    if (jpeg && known)
        image = allocateLargeImage(plan.produced, jpeg->components == 1 ? QImage::Format_Grayscale8
                                                                        : QImage::Format_RGB32);
    if (!reader.read(&image) || image.isNull())
        return fail(undecodable(reader.errorString()));

    out.image = std::move(image);
    out.naturalSize = known ? natural : out.image.size();
    // Only upright pictures are clipped, so the clip is already upright.
    out.region = plan.clip.isEmpty() ? QRect(QPoint(0, 0), out.naturalSize) : plan.clip;
    return out;
}

} // namespace

LoadedPicture loadPicture(const QString& path, QSize targetPixels, LoadScope scope)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        LoadedPicture out;
        out.failure = Failure::of(FailureCode::PictureUnreadable, path, file.errorString());
        return out;
    }
    LoadedPicture out = load(file, targetPixels, scope);
    if (!out.ok())
        out.failure.subject = path;
    return out;
}

LoadedPicture loadPicture(const QByteArray& data, QSize targetPixels, LoadScope scope)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    return load(buffer, targetPixels, scope);
}
