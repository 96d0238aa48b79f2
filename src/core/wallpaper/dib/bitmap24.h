// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// An off-screen 24-bit bitmap: three bytes per pixel in blue, green, red order,
// rows padded to a multiple of four bytes. Any picture can be copied into it,
// and it can be written out as JPEG. The bitmap goes with the object.

#include <QImage>

class Bitmap24
{
public:
    Bitmap24() = default;

    // Frees any previous bitmap, then makes a black one of the given size.
    // False, and the object empty, when the size is not positive or the
    // memory cannot be had.
    bool create(int width, int height);
    // Create with the picture's size and copy the whole picture in.
    bool createFromPicture(const QImage& picture);
    // Copies from the source at (srcLeft, srcTop) into the bitmap at (0, 0); a
    // negative width or height stands for the bitmap's own.
    void copyFrom(const QImage& source, int srcLeft = 0, int srcTop = 0, int srcWidth = -1,
                  int srcHeight = -1);

    int width() const { return m_image.width(); }
    int height() const { return m_image.height(); }
    int bytesPerLine() const { return (width() * 3 + 3) & ~3; }
    uchar* bits() { return m_image.isNull() ? nullptr : m_image.bits(); }
    bool isEmpty() const { return m_image.isNull(); }

    // The bitmap as an image (QImage::Format_BGR888), shared, not copied.
    const QImage& image() const { return m_image; }

private:
    QImage m_image;
};
