// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Decodes a JPEG straight to the size it will be drawn at. libjpeg reads the
// scanlines already reduced by 1/2, 1/4 or 1/8, a band of rows at a time, and
// a second thread averages each band down onto the output while the next one
// is decoded. Memory follows the output, not the size the file claims: only
// a few bands of decoded rows are held at any time (a progressive file still
// needs libjpeg's buffer of all its coefficients).

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

class QIODevice;

struct JpegBandsRequest
{
    // The part of the picture, in the file's own pixels and orientation, that
    // the output covers: it is stretched onto the whole output.
    QRect part;
    // The output, never larger than part in either direction.
    QSize output;
    // libjpeg's reduction, 1, 2, 4 or 8.
    int divisor = 1;
};

struct JpegBands
{
    QImage image; // Format_RGB32, of the requested output size
    // The data ended early: the rows that could be decoded are there, the
    // rest is black.
    bool truncated = false;
    // A colour space this road does not draw (CMYK, YCCK): nothing was
    // decoded, another decoder must take the file.
    bool unsupported = false;
    QString error; // set when nothing could be decoded
    bool ok() const { return error.isEmpty(); }
};

// The device is read from its current position.
JpegBands decodeJpegBands(QIODevice& device, const JpegBandsRequest& request);
