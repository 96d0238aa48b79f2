// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/wallpaper/dib/bitmap24.h"

#include <QPainter>

bool Bitmap24::create(int width, int height)
{
    // The old image is dropped first, so a failed create leaves the object empty.
    m_image = QImage();
    if (width <= 0 || height <= 0)
        return false;
    // Format_BGR888 stores blue, green and red bytes, and QImage pads each row to four bytes.
    QImage img(width, height, QImage::Format_BGR888);
    if (img.isNull())
        return false;
    // Black fill keeps any area the copy does not reach black.
    img.fill(Qt::black);
    m_image = std::move(img);
    return true;
}

bool Bitmap24::createFromPicture(const QImage& picture)
{
    if (!create(picture.width(), picture.height()))
        return false;
    copyFrom(picture);
    return true;
}

void Bitmap24::copyFrom(const QImage& source, int srcLeft, int srcTop, int srcWidth, int srcHeight)
{
    if (m_image.isNull() || source.isNull())
        return;
    // A negative size stands for the bitmap's own size, for example a -1 width on a 640-wide
    // bitmap copies 640 columns.
    if (srcWidth < 0)
        srcWidth = width();
    if (srcHeight < 0)
        srcHeight = height();
    QPainter p(&m_image);
    // Source mode replaces the destination pixels instead of blending onto the black fill.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPoint(0, 0), source, QRect(srcLeft, srcTop, srcWidth, srcHeight));
}
