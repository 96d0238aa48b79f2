// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/wallpaper/bmpwriter.h"

#include "core/util/atomicfile.h"

#include <QImage>
#include <QImageWriter>

#include <limits>

namespace {

constexpr qint64 HeaderBytes = 14 + 40; // file header and BITMAPINFOHEADER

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

    // Qt's BMP writer keeps indexed pictures indexed and alpha as alpha; the
    // desktop gets plain 24-bit rows, which it writes from 32-bit pixels.
    QImage image = source;
    if (image.format() != QImage::Format_RGB32) {
        image = image.convertToFormat(QImage::Format_RGB32);
        if (image.isNull())
            return fail(QStringLiteral("no memory to convert the picture"));
    }

    const qint64 rowBytes = (qint64(image.width()) * 3 + 3) & ~qint64(3);
    if (HeaderBytes + rowBytes * image.height() > std::numeric_limits<qint32>::max())
        return fail(QStringLiteral("picture too large for a bitmap file"));

    AtomicFile file(path);
    if (!file.begin())
        return fail(file.failure());
    QImageWriter writer(&file, "bmp");
    if (!writer.write(image)) {
        file.abandon(writer.errorString());
        return fail(file.failure());
    }
    if (!file.finish())
        return fail(file.failure());
    return true;
}
