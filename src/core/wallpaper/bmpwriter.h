// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Writes an image as a 24-bit Windows bitmap (bottom-up rows of blue, green,
// red, padded to four bytes): the wallpaper file every desktop accepts.

#include "core/util/failure.h"

#include <QString>

class QImage;

// Replaces the file at path atomically: on any failure the old file stays, the
// result is false and `failure` says why (FileNotWritten, with the file).
bool saveBmp24(const QImage& image, const QString& path, Failure* failure = nullptr);
