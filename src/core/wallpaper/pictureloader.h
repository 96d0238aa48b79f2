// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Decodes a picture (BMP, JPEG, GIF or any format Qt reads) upright and no
// larger than the wallpaper needs: a JPEG that will be shrunk onto the canvas
// is decoded at 1/2, 1/4 or 1/8 of its size by libjpeg itself. Pictures whose
// decoding would need more memory than a fixed cap are refused.

#include "core/util/failure.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

struct LoadedPicture
{
    // Upright (EXIF orientation applied); may be smaller than naturalSize.
    QImage image;
    // The picture's full size in pixels, upright: what the fit rule works on.
    QSize naturalSize;
    // The part of the (upright, full-size) picture that image holds: all of
    // it, unless only the part shown on the canvas was asked for. (A reduced
    // decode may also leave out up to 7 pixels at the right and bottom edges
    // of a picture whose size 2, 4 or 8 does not divide.)
    QRect region;
    // Why the picture was refused: unreadable, undecodable or too large,
    // with the file (empty for bytes in memory) and the decoder's words.
    Failure failure;
    bool ok() const { return !failure.failed(); }
};

// The most memory one decode may take: the decoded pixels at 4 bytes each,
// plus the whole-picture buffer libjpeg keeps for progressive files.
inline constexpr qint64 MaxDecodeBytes = qint64(512) * 1024 * 1024;

enum class LoadScope
{
    WholePicture,
    // Only the rows or columns that the fit rule puts on the canvas, when it
    // cuts some away: faster, and less memory. The composer must then be told
    // the region (ComposeRequest::pictureRegion).
    ShownPart,
    // What a wallpaper change needs: the shown part, already resampled to the
    // size the screen canvas draws it at (drawnPixels at 15 twips a pixel), so
    // that the composer puts it on pixel for pixel. A JPEG larger than that is
    // decoded in bands straight to it: memory follows the canvas, whatever
    // size the file claims (a progressive file still needs its coefficient
    // buffer). A file whose data ends early shows the rows that could be
    // decoded, the rest black. Other pictures are loaded as for ShownPart.
    DrawnPart
};

// targetPixels is the canvas the picture will be fitted to by its longer side
// (the composer's fit rule); the decode keeps at least the size it will be
// drawn at. An empty target decodes the whole picture at full size (the
// picture canvas, a favourite).
LoadedPicture loadPicture(const QString& path, QSize targetPixels = QSize(),
                          LoadScope scope = LoadScope::WholePicture);
LoadedPicture loadPicture(const QByteArray& data, QSize targetPixels = QSize(),
                          LoadScope scope = LoadScope::WholePicture);
