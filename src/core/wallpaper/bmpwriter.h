// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Writes an image as a 24-bit Windows bitmap (bottom-up rows of blue, green,
// red, padded to four bytes): the wallpaper file every desktop accepts.

#include <QString>

class QImage;

// Replaces the file at path atomically: on any failure the old file stays, the
// reason goes to error and the result is false.
bool saveBmp24(const QImage& image, const QString& path, QString* error = nullptr);
