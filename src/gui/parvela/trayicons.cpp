// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/parvela/trayicons.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

#include <algorithm>
#include <array>
#include <cmath>

namespace trayart {
namespace {

enum
{
    Manual = 0,
    Automatic = 1,
    Changing = 2
};

struct Palette
{
    QColor skyTop, skyBottom, sun, sunRim, far, farShade, near, nearShade;
};

const Palette kDay{QColor(0x2c, 0x7b, 0xd6), QColor(0xa6, 0xd8, 0xfa), QColor(0xff, 0xd5, 0x3d),
                   QColor(0xf2, 0x9b, 0x12), QColor(0x4b, 0x76, 0xa8), QColor(0x35, 0x57, 0x82),
                   QColor(0x5c, 0xb8, 0x4a), QColor(0x2f, 0x86, 0x32)};
const Palette kDusk{QColor(0x5b, 0x3f, 0x8f), QColor(0xff, 0xa9, 0x6b), QColor(0xff, 0xf0, 0xa8),
                    QColor(0xff, 0x8a, 0x3d), QColor(0x7a, 0x55, 0x8c), QColor(0x55, 0x3a, 0x6b),
                    QColor(0x4f, 0x7d, 0x4a), QColor(0x2f, 0x55, 0x33)};

const QColor kEdge(0x22, 0x2b, 0x36);
const QColor kMat(0xfa, 0xfa, 0xf7);
const QColor kHalo(0xff, 0xff, 0xff);

// Everything is laid out on a 16-unit square and snapped to whole pixels at
// each size, so straight edges fall on pixel boundaries.
struct Layout
{
    explicit Layout(int size)
    {
        const double unit = size / 16.0;
        const int top = int(std::lround(2 * unit));
        frame = QRect(0, top, size, size - 2 * top);
        edge = std::max(1, int(std::lround(size / 40.0)));
        mat = std::max(1, int(std::lround(size / 18.0)));
        picture = frame.adjusted(edge + mat, edge + mat, -(edge + mat), -(edge + mat));
        radius = size >= 32 ? 1.5 * unit : 0.0;

        halo = std::max(1, int(std::lround(size / 24.0)));
        // A larger share of the small sizes, where the badge is all that tells
        // the states apart at a glance.
        int d = int(std::lround(size * (size <= 24 ? 0.625 : 0.5625)));
        stroke = std::max(1, int(std::lround(d / 8.0)));
        // Clock hands of an odd width need an odd disc to sit on the centre
        // pixel column, even ones an even disc.
        if ((d - 2 * halo - stroke) % 2 != 0)
            ++d;
        badge = QRect(size - d, size - d, d, d);
        disc = badge.adjusted(halo, halo, -halo, -halo);
    }

    QRect frame;
    int edge = 1;
    int mat = 1;
    QRect picture;
    double radius = 0;
    QRect badge;
    int halo = 1;
    QRect disc;
    int stroke = 1;
};

QPoint at(const QRect& r, double fx, double fy)
{
    return QPoint(r.left() + int(std::lround(fx * r.width())),
                  r.top() + int(std::lround(fy * r.height())));
}

void drawFrame(QPainter& p, const Layout& l)
{
    p.setPen(Qt::NoPen);
    if (l.radius > 0) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setBrush(kEdge);
        p.drawRoundedRect(QRectF(l.frame), l.radius, l.radius);
        p.setBrush(kMat);
        const double inner = std::max(0.0, l.radius - l.edge);
        p.drawRoundedRect(QRectF(l.frame.adjusted(l.edge, l.edge, -l.edge, -l.edge)), inner, inner);
        p.setRenderHint(QPainter::Antialiasing, false);
    } else {
        p.fillRect(l.frame, kEdge);
        p.fillRect(l.frame.adjusted(l.edge, l.edge, -l.edge, -l.edge), kMat);
        // Square corners look heavy at small sizes: a clipped pixel softens them.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        const QRect f = l.frame;
        for (const QPoint corner : {f.topLeft(), f.topRight(), f.bottomLeft(), f.bottomRight()})
            p.fillRect(QRect(corner, QSize(1, 1)), Qt::transparent);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
}

void drawLandscape(QPainter& p, const QRect& r, const Palette& c, int size)
{
    QLinearGradient sky(r.topLeft(), r.bottomLeft());
    sky.setColorAt(0, c.skyTop);
    sky.setColorAt(1, c.skyBottom);
    p.fillRect(r, sky);

    p.save();
    p.setClipRect(r);
    p.setPen(Qt::NoPen);
    p.setRenderHint(QPainter::Antialiasing, true);

    // The sun, upper left.
    const int sd = std::max(3, int(std::lround(r.height() * 0.3)));
    const QPoint sunAt = at(r, 0.13, 0.14);
    const QRectF sun(sunAt, QSizeF(sd, sd));
    if (size >= 32) {
        p.setBrush(c.sunRim);
        p.drawEllipse(sun);
        p.setBrush(c.sun);
        const double rim = std::max(1.0, sd / 8.0);
        p.drawEllipse(sun.adjusted(rim, rim, -rim, -rim));
    } else {
        p.setBrush(c.sun);
        p.drawEllipse(sun);
    }

    // A far mountain on the right, a near green hill in front of it.
    const QPolygon far{at(r, 0.22, 1.0), at(r, 0.64, 0.16), at(r, 1.12, 1.0)};
    QLinearGradient farShade(at(r, 0.4, 0), at(r, 0.9, 0));
    farShade.setColorAt(0, c.far);
    farShade.setColorAt(1, c.farShade);
    p.setBrush(farShade);
    p.drawPolygon(far);
    if (size >= 32) {
        // Snow on the peak: the top quarter of the mountain.
        const QPointF peak = far[1];
        const double k = 0.26;
        const QPointF left = peak + (QPointF(far[0]) - peak) * k;
        const QPointF right = peak + (QPointF(far[2]) - peak) * k;
        const QPointF mid = (left + right) / 2 + QPointF(0, -0.03 * r.height());
        p.setBrush(QColor(255, 255, 255, 235));
        p.drawPolygon(QPolygonF{peak, right, mid + QPointF(0.08 * r.width(), 0.04 * r.height()),
                                mid, mid - QPointF(0.07 * r.width(), -0.05 * r.height()), left});
    }

    QPainterPath hill;
    hill.moveTo(at(r, -0.05, 1.0));
    hill.lineTo(at(r, -0.05, 0.62));
    hill.cubicTo(at(r, 0.18, 0.40), at(r, 0.42, 0.48), at(r, 0.72, 1.0));
    hill.closeSubpath();
    QLinearGradient nearShade(r.topLeft(), r.bottomLeft());
    nearShade.setColorAt(0.4, c.near);
    nearShade.setColorAt(1, c.nearShade);
    p.setBrush(nearShade);
    p.drawPath(hill);
    p.restore();
}

void drawDisc(QPainter& p, const Layout& l, const QColor& top, const QColor& bottom)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(kHalo);
    p.drawEllipse(QRectF(l.badge));
    QLinearGradient fill(l.disc.topLeft(), l.disc.bottomLeft());
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    p.setBrush(fill);
    p.drawEllipse(QRectF(l.disc));
}

void drawClock(QPainter& p, const Layout& l)
{
    drawDisc(p, l, QColor(0x3b, 0xb8, 0x5f), QColor(0x17, 0x80, 0x3b));
    const QRect d = l.disc;
    const int w = l.stroke;
    // The square where the two hands meet, on the disc's centre.
    const int left = d.left() + (d.width() - w) / 2;
    const int top = d.top() + (d.height() - w) / 2;
    const int up = d.top() + int(std::lround(d.height() * 0.2));
    const int right = d.right() + 1 - int(std::lround(d.width() * 0.26));
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRect(left, up, w, top + w - up), Qt::white);
    p.fillRect(QRect(left, top, right - left, w), Qt::white);
}

// Two arrows passing each other, one picture going out as the next comes in.
void drawSwapArrows(QPainter& p, const Layout& l)
{
    drawDisc(p, l, QColor(0xff, 0xa8, 0x2e), QColor(0xe0, 0x5a, 0x0c));
    const QRect d = l.disc;
    const int size = d.width();
    // Shafts of the clock hands' weight would crowd the disc: one pixel on the
    // small discs, a tenth of the disc above.
    const int w = size < 16 ? 1 : std::max(2, int(std::lround(size * 0.1)));
    int length = int(std::lround(size * 0.7));
    length += (size - length) % 2;
    const int left = d.left() + (size - length) / 2;
    const int right = left + length; // one past the last column
    const int inset = int(std::lround(size * 0.25));
    const int upper = d.top() + inset;
    const int lower = d.bottom() + 1 - inset - w;
    // The heads sit at opposite ends, so each only has to clear the other
    // arrow's shaft.
    const int gap = lower - (upper + w);
    const int clear = std::max(1, int(std::lround(size * 0.08)));
    const int wanted = w == 1 ? int(std::lround(size * 0.2)) : int(std::lround(w * 1.6));
    const int head = std::clamp(gap - clear, 1, std::max(1, wanted));

    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    if (w == 1) {
        // Heads as stacks of columns, one pixel shorter at each end per step
        // towards the tip: a 45-degree edge with no blur at 16 px.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.fillRect(QRect(left, upper, length - head, w), Qt::white);
        p.fillRect(QRect(left + head, lower, length - head, w), Qt::white);
        const int span = head + 1;
        for (int k = 0; k < span; ++k) {
            const int grow = span - 1 - k;
            p.fillRect(QRect(right - span + k, upper - grow, 1, 1 + 2 * grow), Qt::white);
            p.fillRect(QRect(left + span - 1 - k, lower - grow, 1, 1 + 2 * grow), Qt::white);
        }
        return;
    }
    // Larger heads are triangles with 45-degree sides from pixel corners; only
    // their slanted edges are smoothed.
    const double reach = head + w / 2.0;
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRect(left, upper, length - int(reach), w), Qt::white);
    p.fillRect(QRect(left + int(reach), lower, length - int(reach), w), Qt::white);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.drawPolygon(QPolygonF{QPointF(right - reach, upper - head), QPointF(right, upper + w / 2.0),
                            QPointF(right - reach, upper + w + head)});
    p.drawPolygon(QPolygonF{QPointF(left + reach, lower - head), QPointF(left, lower + w / 2.0),
                            QPointF(left + reach, lower + w + head)});
}

} // namespace

QList<int> iconSizes()
{
    return {16, 22, 24, 32, 44, 48, 64, 96, 128};
}

QImage stateImage(int state, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (state < Manual || state > Changing || size <= 0)
        return image;

    const Layout l(size);
    QPainter p(&image);
    drawFrame(p, l);
    drawLandscape(p, l.picture, state == Changing ? kDusk : kDay, size);
    if (state == Automatic)
        drawClock(p, l);
    else if (state == Changing)
        drawSwapArrows(p, l);
    return image;
}

QIcon stateIcon(int state)
{
    static std::array<QIcon, 3> icons;
    if (state < Manual || state > Changing)
        return {};
    QIcon& icon = icons[state];
    if (icon.isNull()) {
        for (const int size : iconSizes())
            icon.addPixmap(QPixmap::fromImage(stateImage(state, size)));
    }
    return icon;
}

} // namespace trayart
