// SPDX-License-Identifier: GPL-3.0-or-later

#include "bitmaps.h"

#include "support/testfiles.h"

#include <QBuffer>

QByteArray bitmapBytes(const QImage& picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.convertToFormat(QImage::Format_RGB888).save(&buffer, "BMP");
    return bytes;
}

QString writeBitmap(const QString& path, const QImage& picture)
{
    return writeFile(path, bitmapBytes(picture)) ? path : QString();
}

QImage patternPicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb((x * 7) & 0xff, (y * 11) & 0xff, (x + 3 * y) & 0xff));
    }
    return picture;
}
