// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/parvela/busyindicator.h"

#include <QConicalGradient>
#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>
#include <QPixmap>
#include <QtMath>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// a / b to the nearest integer, halves to the even neighbour (b > 0). Exact,
// so the bar's positions do not depend on the floating-point rounding mode.
int roundHalfEvenDiv(int a, int b)
{
    int q = a / b;
    int r = a % b;
    if (r < 0) {
        r += b;
        --q;
    }
    if (2 * r > b || (2 * r == b && (q & 1) != 0))
        ++q;
    return q;
}

QColor mix(const QColor& a, const QColor& b, qreal t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

// The ring shared by the filler and the roller.
constexpr int RingSegments = 8;
constexpr qreal SegmentArc = 360.0 / RingSegments;
constexpr qreal SegmentGap = 9.0; // degrees of background between two segments
constexpr qreal RingOuter = 13.5;
constexpr qreal RingInner = 8.0;
const QColor RingLight(0xd8, 0xde, 0xe3);
const QColor RingDark(0x1f, 0x9a, 0x4b);

// Bar strip: six stripes with 2-pixel gaps, almost white at the ends and green
// in the middle.
constexpr std::array<int, 6> StripeWidths = {5, 6, 6, 6, 6, 5};
constexpr int StripeGap = 2;
constexpr int StripeSpan = 5 + 6 + 6 + 6 + 6 + 5 + 5 * StripeGap;
const QColor StripGreen(0x2c, 0xb0, 0x55);
const QColor StripWhite(0xf3, 0xfa, 0xf4);

// The trough around the bar.
constexpr qreal TroughRadius = 3.0;
const QColor TroughBorder(0xa4, 0xab, 0xb3);
const QColor TroughShadow(0x00, 0x00, 0x00, 0x22);

// A segment of the ring, `start` and `span` in degrees clockwise from twelve
// o'clock.
QPainterPath ringSegment(qreal start, qreal span)
{
    const QPointF c(BusyIndicator::FrameSize / 2.0, BusyIndicator::FrameSize / 2.0);
    const QRectF outer(c.x() - RingOuter, c.y() - RingOuter, 2 * RingOuter, 2 * RingOuter);
    const QRectF inner(c.x() - RingInner, c.y() - RingInner, 2 * RingInner, 2 * RingInner);
    // QPainterPath measures angles counter-clockwise from three o'clock.
    const qreal a0 = 90.0 - start;
    QPainterPath path;
    path.arcMoveTo(outer, a0);
    path.arcTo(outer, a0, -span);
    path.arcTo(inner, a0 - span, span);
    path.closeSubpath();
    return path;
}

qreal segmentStart(int k, qreal turn = 0.0)
{
    return k * SegmentArc + SegmentGap / 2 + turn;
}

// Filler frame f: the segments darken one after another clockwise from twelve
// o'clock until frame 50, then lighten again in the same order.
void drawFiller(QPainter& p, int f)
{
    const int half = (BusyIndicator::FillerFrames - 1) / 2;
    const qreal progress = qreal(f <= half ? f : f - half) * RingSegments / half;
    p.setPen(Qt::NoPen);
    for (int k = 0; k < RingSegments; ++k) {
        const qreal turned = std::clamp(progress - k, 0.0, 1.0);
        const qreal dark = f <= half ? turned : 1.0 - turned;
        p.setBrush(mix(RingLight, RingDark, dark));
        p.drawPath(ringSegment(segmentStart(k), SegmentArc - SegmentGap));
    }
}

// Roller frame r: every segment carries the same dark head and light tail, so
// turning the ring by a tenth of a segment per frame loops after ten frames.
void drawRoller(QPainter& p, int r)
{
    const QPointF c(BusyIndicator::FrameSize / 2.0, BusyIndicator::FrameSize / 2.0);
    const qreal span = SegmentArc - SegmentGap;
    const qreal turn = r * SegmentArc / BusyIndicator::RollerFrames;
    p.setPen(Qt::NoPen);
    for (int k = 0; k < RingSegments; ++k) {
        const qreal start = segmentStart(k, turn);
        // The gradient runs counter-clockwise from the segment's leading end.
        QConicalGradient g(c, 90.0 - (start + span));
        g.setColorAt(0.0, RingDark);
        g.setColorAt(0.3 * span / 360.0, RingDark);
        g.setColorAt(span / 360.0, RingLight);
        g.setColorAt(1.0, RingDark);
        p.setBrush(g);
        p.drawPath(ringSegment(start, span));
    }
}

void drawStrip(QPainter& p, QSize size)
{
    int x = (BusyIndicator::StripWidth - StripeSpan) / 2;
    const qreal top = size.height() > 6 ? 1.0 : 0.0;
    const QRectF column(0, top, 0, size.height() - 2 * top);
    for (int i = 0; i < int(StripeWidths.size()); ++i) {
        const qreal fromMiddle = std::abs(i - 2.5) / 2.5;
        const QColor base = mix(StripGreen, StripWhite, std::pow(fromMiddle, 1.3));
        QLinearGradient g(0, column.top(), 0, column.bottom());
        g.setColorAt(0.0, mix(base, Qt::white, 0.35));
        g.setColorAt(0.5, base);
        g.setColorAt(1.0, base.darker(112));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(column.adjusted(x, 0, x + StripeWidths[i], 0), 1.5, 1.5);
        x += StripeWidths[i] + StripeGap;
    }
}

// The whole trough outline in `r`; the caps and edges are windows onto it.
void drawTrough(QPainter& p, const QRectF& r)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(TroughShadow, 1.0));
    // Shadow along the inner top and left sides: the trough looks sunken.
    p.drawLine(QPointF(r.left() + TroughRadius, r.top() + 1.5),
               QPointF(r.right() - TroughRadius, r.top() + 1.5));
    p.drawLine(QPointF(r.left() + 1.5, r.top() + TroughRadius),
               QPointF(r.left() + 1.5, r.bottom() - TroughRadius));
    p.setPen(QPen(TroughBorder, 1.0));
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), TroughRadius, TroughRadius);
}

// Long enough that two opposite corners never meet in a piece.
constexpr int VirtualTroughLength = 64;

} // namespace

// Pictures rendered once for the current device pixel ratio and background
// colour; the stretched pieces are rendered at the size they are shown at, so
// they stay crisp.
struct BusyIndicator::Pictures
{
    struct Picture
    {
        QPixmap pixmap;
        QSize size;
    };

    qreal dpr = 0;
    QRgb back = 0;
    std::array<Picture, FillerFrames> filler;
    std::array<Picture, RollerFrames> roller;
    Picture strip, leftCap, rightCap, topEdge, bottomEdge;

    template <typename Draw> const QPixmap& get(Picture& slot, QSize size, Draw draw)
    {
        if (slot.pixmap.isNull() || slot.size != size) {
            QPixmap pm(QSize(qCeil(size.width() * dpr), qCeil(size.height() * dpr)));
            pm.setDevicePixelRatio(dpr);
            pm.fill(QColor::fromRgb(back));
            QPainter p(&pm);
            p.setRenderHint(QPainter::Antialiasing);
            draw(p, size);
            p.end();
            slot.pixmap = pm;
            slot.size = size;
        }
        return slot.pixmap;
    }
};

BusyIndicator::BusyIndicator(QWidget* parent)
    : QWidget(parent), m_timer(this), m_pictures(std::make_unique<Pictures>())
{
    m_timer.setObjectName(QStringLiteral("stepTimer"));
    // Every paint covers its whole rectangle with the background colour.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&m_timer, &QTimer::timeout, this, &BusyIndicator::step);
    applyStyleSize();
}

BusyIndicator::~BusyIndicator() = default;

int BusyIndicator::indicatorStyle() const
{
    return m_style;
}

void BusyIndicator::setIndicatorStyle(int style)
{
    style = std::clamp(style, 0, 2);
    if (style == m_style)
        return;
    m_style = style;
    // A counter left by the bar can be negative, which is no frame number.
    m_counter = 0;
    m_forwards = true;
    applyStyleSize();
    update();
}

bool BusyIndicator::isRunning() const
{
    return m_enabled;
}

void BusyIndicator::setRunning(bool on)
{
    if (on == m_enabled)
        return;
    m_enabled = on;
    updateTimer();
}

int BusyIndicator::stepInterval() const
{
    return m_interval;
}

void BusyIndicator::setStepInterval(int ms)
{
    if (ms == m_interval)
        return;
    m_interval = ms;
    updateTimer();
}

QColor BusyIndicator::backColor() const
{
    return m_backColor.value_or(palette().color(QPalette::Base));
}

void BusyIndicator::setBackColor(const QColor& colour)
{
    m_backColor = colour;
    update();
}

QString BusyIndicator::toolTipText() const
{
    return m_toolTipText;
}

void BusyIndicator::setToolTipText(const QString& text)
{
    m_toolTipText = text;
    setToolTip(text);
}

void BusyIndicator::step()
{
    switch (m_style) {
    case 0:
        m_counter = (m_counter + 1) % FillerFrames;
        update(0, 0, FrameSize, FrameSize);
        break;
    case 1:
        m_counter = (m_counter + 1) % RollerFrames;
        update(0, 0, FrameSize, FrameSize);
        break;
    default: {
        const QRect before = stripRect(m_counter);
        if (m_forwards && m_counter > lastPosition())
            m_forwards = false;
        else if (!m_forwards && m_counter < -3)
            m_forwards = true;
        m_counter += m_forwards ? 1 : -1;
        // The caps and edges never change: only the strip's old and new
        // places inside the trough are painted again.
        update((before | stripRect(m_counter)) & troughRect());
        break;
    }
    }
}

int BusyIndicator::counter() const
{
    return m_counter;
}

int BusyIndicator::stepWidth() const
{
    return m_style == 2 ? roundHalfEvenDiv(StripWidth * 6, 46) : 0;
}

int BusyIndicator::lastPosition() const
{
    if (m_style != 2)
        return 0;
    return roundHalfEvenDiv(width() - (StripWidth + LeftCapWidth + RightCapWidth), stepWidth()) + 3;
}

bool BusyIndicator::movingForwards() const
{
    return m_forwards;
}

QSize BusyIndicator::sizeHint() const
{
    if (m_style == 2)
        return QSize(LeftCapWidth + 2 * StripWidth + RightCapWidth, 16);
    return QSize(FrameSize, FrameSize);
}

void BusyIndicator::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    if (m_style == 2)
        paintBar(p, event->rect());
    else
        paintFrame(p);
}

void BusyIndicator::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    update();
}

void BusyIndicator::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange && !m_backColor)
        update();
    QWidget::changeEvent(event);
}

void BusyIndicator::applyStyleSize()
{
    // The rings show one frame and size the control to it, whatever size the
    // host asks for; the bar fills whatever it is given.
    if (m_style == 2) {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
        setFixedSize(FrameSize, FrameSize);
    }
    updateGeometry();
}

void BusyIndicator::updateTimer()
{
    // The timer runs only while the animation is on: an idle indicator costs
    // no wake-ups.
    if (m_enabled && m_interval > 0)
        m_timer.start(m_interval);
    else
        m_timer.stop();
}

QColor BusyIndicator::paintBackColor() const
{
    QColor c = backColor().toRgb();
    c.setAlpha(255);
    return c;
}

BusyIndicator::Pictures& BusyIndicator::pictures()
{
    const qreal dpr = devicePixelRatioF();
    const QRgb back = paintBackColor().rgb();
    if (m_pictures->dpr != dpr || m_pictures->back != back) {
        m_pictures = std::make_unique<Pictures>();
        m_pictures->dpr = dpr;
        m_pictures->back = back;
    }
    return *m_pictures;
}

QRect BusyIndicator::troughRect() const
{
    return QRect(LeftCapWidth, TopEdgeHeight, width() - LeftCapWidth - RightCapWidth,
                 height() - TopEdgeHeight - BottomEdgeHeight);
}

QRect BusyIndicator::stripRect(int position) const
{
    const QRect trough = troughRect();
    return QRect(LeftCapWidth + position * stepWidth(), trough.top(), StripWidth, trough.height());
}

void BusyIndicator::paintFrame(QPainter& p)
{
    p.fillRect(rect(), paintBackColor());
    Pictures& pics = pictures();
    const QSize size(FrameSize, FrameSize);
    const QPixmap& frame =
        m_style == 0 ? pics.get(pics.filler[std::clamp(m_counter, 0, FillerFrames - 1)], size,
                                [f = m_counter](QPainter& fp, QSize) { drawFiller(fp, f); })
                     : pics.get(pics.roller[std::clamp(m_counter, 0, RollerFrames - 1)], size,
                                [r = m_counter](QPainter& rp, QSize) { drawRoller(rp, r); });
    p.drawPixmap(0, 0, frame);
}

void BusyIndicator::paintBar(QPainter& p, const QRect& dirty)
{
    p.fillRect(dirty, paintBackColor());
    const int w = width();
    const int h = height();
    if (w <= 0 || h <= 0)
        return;
    Pictures& pics = pictures();

    p.drawPixmap(0, 0, pics.get(pics.leftCap, QSize(LeftCapWidth, h), [](QPainter& cp, QSize s) {
        drawTrough(cp, QRectF(0, 0, VirtualTroughLength, s.height()));
    }));
    p.drawPixmap(w - RightCapWidth, 0,
                 pics.get(pics.rightCap, QSize(RightCapWidth, h), [](QPainter& cp, QSize s) {
                     cp.translate(s.width() - VirtualTroughLength, 0);
                     drawTrough(cp, QRectF(0, 0, VirtualTroughLength, s.height()));
                 }));
    const int edge = w - (LeftCapWidth + RightCapWidth);
    if (edge > 0) {
        p.drawPixmap(LeftCapWidth, 0,
                     pics.get(pics.topEdge, QSize(edge, TopEdgeHeight), [](QPainter& ep, QSize s) {
                         ep.translate(-LeftCapWidth, 0);
                         drawTrough(ep, QRectF(0, 0, s.width() + LeftCapWidth + RightCapWidth,
                                               VirtualTroughLength));
                     }));
        p.drawPixmap(
            LeftCapWidth, h - BottomEdgeHeight,
            pics.get(pics.bottomEdge, QSize(edge, BottomEdgeHeight), [](QPainter& ep, QSize s) {
                ep.translate(-LeftCapWidth, s.height() - VirtualTroughLength);
                drawTrough(ep, QRectF(0, 0, s.width() + LeftCapWidth + RightCapWidth,
                                      VirtualTroughLength));
            }));
    }

    const QRect trough = troughRect();
    if (trough.isEmpty())
        return;
    // Clipping to the trough does what redrawing the caps over the strip
    // would: the strip's ends vanish under them.
    p.setClipRect(trough & dirty);
    const QRect strip = stripRect(m_counter);
    p.drawPixmap(strip.topLeft(), pics.get(pics.strip, strip.size(), drawStrip));
}
