// SPDX-License-Identifier: GPL-3.0-or-later

// Draws the programs' application icons as PNG files at the sizes desktops
// ask for, from the same drawing code as Parvela's notification icon:
//   drawappicons <output folder>  ->  <folder>/<N>x<N>/apps/{parvela,tessorin}.png
// Parvela's is the tray's automatic picture (a framed landscape with a clock);
// Tessorin's is a pack: two framed landscapes, one behind the other, with a
// badge showing a contact sheet.

#include "gui/parvela/trayicons.h"

#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

const int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

int scaled(double v)
{
    return int(std::lround(v));
}

QImage tessorinImage(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);

    // Two frames of three quarters of the size: the one behind up and right,
    // the front one down and left.
    const int frame = std::max(12, scaled(size * 0.78));
    const int shift = size - frame;
    p.setOpacity(0.9);
    p.drawImage(shift, -scaled(frame / 8.0), trayart::stateImage(0, frame));
    p.setOpacity(1.0);
    p.drawImage(0, shift + scaled(frame / 8.0) - scaled(size / 32.0),
                trayart::stateImage(0, frame));

    // A badge as the tray's: white halo, a disc with a top-down gradient, and
    // a two-by-two sheet of thumbnails on it.
    const int d = scaled(size * (size <= 24 ? 0.625 : 0.5625));
    const int halo = std::max(1, scaled(size / 24.0));
    const QRect badge(size - d, size - d, d, d);
    const QRect disc = badge.adjusted(halo, halo, -halo, -halo);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(badge));
    QLinearGradient fill(disc.topLeft(), disc.bottomLeft());
    fill.setColorAt(0, QColor(0x3d, 0x8b, 0xe8));
    fill.setColorAt(1, QColor(0x1c, 0x5a, 0xb5));
    p.setBrush(fill);
    p.drawEllipse(QRectF(disc));

    p.setRenderHint(QPainter::Antialiasing, false);
    const int cell = std::max(2, scaled(disc.width() * 0.2));
    const int gap = std::max(1, scaled(disc.width() * 0.08));
    const int sheet = 2 * cell + gap;
    const int x0 = disc.left() + (disc.width() - sheet) / 2;
    const int y0 = disc.top() + (disc.height() - sheet) / 2;
    for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < 2; ++col)
            p.fillRect(QRect(x0 + col * (cell + gap), y0 + row * (cell + gap), cell, cell),
                       Qt::white);
    }
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: drawappicons <output folder>\n", stderr);
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    for (const int size : kSizes) {
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(root).arg(size);
        if (!QDir().mkpath(folder)) {
            std::fprintf(stderr, "drawappicons: cannot create %s\n", qPrintable(folder));
            return 1;
        }
        if (!trayart::stateImage(1, size).save(folder + QStringLiteral("/parvela.png")) ||
            !tessorinImage(size).save(folder + QStringLiteral("/tessorin.png"))) {
            std::fprintf(stderr, "drawappicons: cannot write into %s\n", qPrintable(folder));
            return 1;
        }
    }
    return 0;
}
