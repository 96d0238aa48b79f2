#include "core/wallpaper/bmpwriter.h"

#include <QImage>
#include <QSaveFile>

#include <cstring>
#include <limits>

namespace {

void put16(uchar*& p, quint16 v)
{
    *p++ = uchar(v);
    *p++ = uchar(v >> 8);
}

void put32(uchar*& p, quint32 v)
{
    put16(p, quint16(v));
    put16(p, quint16(v >> 16));
}

// One row of 0xffRRGGBB pixels as B, G, R bytes.
void packRow(const QRgb* in, uchar* out, int width)
{
    for (int x = 0; x < width; ++x) {
        const QRgb px = in[x];
        out[0] = uchar(px);
        out[1] = uchar(px >> 8);
        out[2] = uchar(px >> 16);
        out += 3;
    }
}

constexpr int FileHeaderBytes = 14;
constexpr int InfoHeaderBytes = 40;
constexpr qint64 ChunkBytes = 1 << 20;

} // namespace

bool saveBmp24(const QImage& source, const QString& path, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (source.isNull())
        return fail(QStringLiteral("there is no picture to save"));

    // The rows are packed from 32-bit pixels; anything else is converted once.
    QImage image = source;
    if (image.format() != QImage::Format_RGB32) {
        image = image.convertToFormat(QImage::Format_RGB32);
        if (image.isNull())
            return fail(QStringLiteral("no memory to convert the picture"));
    }

    const qint64 width = image.width();
    const qint64 height = image.height();
    const qint64 rowBytes = (width * 3 + 3) & ~qint64(3);
    const qint64 pixelBytes = rowBytes * height;
    const qint64 fileBytes = FileHeaderBytes + InfoHeaderBytes + pixelBytes;
    if (fileBytes > std::numeric_limits<qint32>::max() ||
        width > std::numeric_limits<qint32>::max())
        return fail(QStringLiteral("picture too large for a bitmap file"));

    uchar header[FileHeaderBytes + InfoHeaderBytes];
    uchar* h = header;
    *h++ = 'B';
    *h++ = 'M';
    put32(h, quint32(fileBytes));
    put32(h, 0); // reserved
    put32(h, FileHeaderBytes + InfoHeaderBytes);
    put32(h, InfoHeaderBytes);
    put32(h, quint32(width));
    put32(h, quint32(height)); // positive: bottom-up rows
    put16(h, 1);               // planes
    put16(h, 24);              // bits per pixel
    put32(h, 0);               // BI_RGB
    put32(h, quint32(pixelBytes));
    put32(h, quint32(std::max(0, image.dotsPerMeterX())));
    put32(h, quint32(std::max(0, image.dotsPerMeterY())));
    put32(h, 0); // colours used
    put32(h, 0); // colours important

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    auto abandon = [&]() {
        const QString why = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        file.cancelWriting();
        return fail(why);
    };
    if (file.write(reinterpret_cast<const char*>(header), sizeof header) != qint64(sizeof header))
        return abandon();

    const int rowsPerChunk = int(std::max<qint64>(1, ChunkBytes / rowBytes));
    QByteArray chunk(rowsPerChunk * rowBytes, Qt::Uninitialized);
    uchar* const base = reinterpret_cast<uchar*>(chunk.data());
    int y = int(height) - 1;
    while (y >= 0) {
        const int rows = std::min(rowsPerChunk, y + 1);
        for (int i = 0; i < rows; ++i, --y) {
            uchar* out = base + i * rowBytes;
            packRow(reinterpret_cast<const QRgb*>(image.constScanLine(y)), out, int(width));
            std::memset(out + width * 3, 0, size_t(rowBytes - width * 3));
        }
        if (file.write(chunk.constData(), rows * rowBytes) != rows * rowBytes)
            return abandon();
    }
    if (!file.commit())
        return fail(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    return true;
}
