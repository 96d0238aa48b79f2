// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/wallpaper/bmpwriter.h"

#include "core/util/atomicfile.h"

#include <QImage>
#include <QImageWriter>

#include <cerrno>
#include <limits>

namespace {

constexpr qint64 HeaderBytes = 14 + 40; // file header and BITMAPINFOHEADER

} // namespace

bool saveBmp24(const QImage& source, const QString& path, Failure* failure)
{
    auto fail = [&](const Failure& why) {
        if (failure)
            *failure = why;
        return false;
    };
    auto notWritten = [&path](const QString& why) {
        return Failure::of(FailureCode::FileNotWritten, path, why);
    };
    if (source.isNull())
        return fail(notWritten(QStringLiteral("there is no picture to save")));

    // Qt's BMP writer keeps indexed pictures indexed and alpha as alpha; the
    // desktop gets plain 24-bit rows, which it writes from 32-bit pixels.
    QImage image = source;
    if (image.format() != QImage::Format_RGB32) {
        image = image.convertToFormat(QImage::Format_RGB32);
        if (image.isNull())
            return fail(notWritten(qt_error_string(ENOMEM)));
    }

    const qint64 rowBytes = (qint64(image.width()) * 3 + 3) & ~qint64(3);
    if (HeaderBytes + rowBytes * image.height() > std::numeric_limits<qint32>::max())
        return fail(notWritten(QStringLiteral("picture too large for a bitmap file")));

    AtomicFile file(path);
    if (!file.begin())
        return fail(file.writeFailure());
    QImageWriter writer(&file, "bmp");
    if (!writer.write(image)) {
        file.abandon(writer.errorString());
        return fail(file.writeFailure());
    }
    if (!file.finish())
        return fail(file.writeFailure());
    return true;
}
