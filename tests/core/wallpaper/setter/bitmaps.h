// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Pictures for the wallpaper setter tests, written as the BMP files the
// composer hands over.

#include <QByteArray>
#include <QImage>
#include <QString>

// `picture` as a 24-bit BMP file.
QByteArray bitmapBytes(const QImage& picture);

// Writes `picture` as a BMP to `path`; the path, or empty on failure.
QString writeBitmap(const QString& path, const QImage& picture);

// A picture whose every pixel differs from its neighbours, so that a shifted,
// cropped or mirrored copy never matches.
QImage patternPicture(int width, int height);
