// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// What a running Parvela has loaded long before its first change: the JPEG
// plugin and the font database. The benchmarks load them first, so that a
// figure is the change's own work.

#include "core/wallpaper/composer.h"
#include "core/wallpaper/pictureloader.h"

#include <QBuffer>
#include <QImage>

inline void warmUpLikeARunningParvela()
{
    QImage tiny(16, 16, QImage::Format_RGB32);
    tiny.fill(Qt::gray);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    tiny.save(&buffer, "JPEG");
    LoadedPicture warm = loadPicture(bytes, QSize(8, 8));
    ComposeRequest r;
    r.picture = warm.image;
    r.canvasPixels = QSize(8, 8);
    r.sourceName = QStringLiteral("/warm/up.jpg");
    composeWallpaper(std::move(r));
}
