// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Images of many megabytes whose memory the kernel may back with 2 MiB pages.
// Touching a freshly allocated 8 to 24 MB picture costs one page fault per
// 4 KiB otherwise, which is a large part of decoding and composing a wallpaper.

#include <QImage>
#include <QSize>

// An uninitialised image of that size and format; an ordinary QImage when the
// image is small or the memory cannot be mapped. Null when there is no memory.
QImage allocateLargeImage(QSize size, QImage::Format format);
