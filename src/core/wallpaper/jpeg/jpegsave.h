// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Writes a 24-bit bitmap to a JPEG file.

#include <QString>

class Bitmap24;

// Writes the bitmap at path with the given quality (0 to 100), replacing any
// file there atomically. True only when the file was written; otherwise the
// reason goes to error and an existing file is left as it was.
bool saveBitmapAsJpeg(const Bitmap24& bitmap, const QString& path, int quality,
                      QString* error = nullptr);
