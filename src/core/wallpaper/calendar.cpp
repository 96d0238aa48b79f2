// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/wallpaper/calendar.h"

#include "core/util/clock.h"
#include "core/wallpaper/fonts.h"
#include "core/wallpaper/monitors.h"

#include <QLocale>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Every text is drawn twice: the shadow at the computed point, the text this
// far left of and above it.
constexpr float ShadowOffset = 8;
constexpr float TopMargin = 24;
constexpr int LinesPerMonth = 8; // title, weekdays, six weeks

// A usual top panel's height at 96 DPI, kept free where the desktop does not
// say where its panels are.
constexpr int PanelPixels = 32;

constexpr qreal SmallestSize = 1;
constexpr qreal LargestSize = 1600;

constexpr std::array<CalendarPart, 4> Parts = {CalendarPart::Title, CalendarPart::Weekday,
                                               CalendarPart::Day, CalendarPart::Today};

// Text height as the caption measures it: a full line of the font.
qreal lineHeightOf(const QFontMetricsF& fm)
{
    return std::max(fm.lineSpacing(), fm.height());
}

} // namespace

const CalendarStyle& CalendarStyles::of(CalendarPart part) const
{
    switch (part) {
    case CalendarPart::Title:
        return title;
    case CalendarPart::Weekday:
        return weekday;
    case CalendarPart::Day:
        return day;
    case CalendarPart::Today:
        break;
    }
    return today;
}

CalendarStyle& CalendarStyles::of(CalendarPart part)
{
    return const_cast<CalendarStyle&>(std::as_const(*this).of(part));
}

CalendarStyles calendarResetLook()
{
    CalendarStyles look;
    look.title.colour = 0xFFFFFF;
    look.weekday.colour = 0xC0C0C0;
    look.day.colour = 0xFFFFFF;
    look.today.colour = 0x0000FF;
    look.shadow = 0;
    return look;
}

QColor calendarColour(qint32 value)
{
    const quint32 v = quint32(value);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

qint32 calendarColourValue(const QColor& colour)
{
    const QColor rgb = colour.toRgb();
    return qint32(quint32(rgb.red()) | quint32(rgb.green()) << 8 | quint32(rgb.blue()) << 16);
}

qreal calendarDrawnSize(float size)
{
    if (!std::isfinite(size))
        return SmallestSize;
    return std::clamp(qreal(size), SmallestSize, LargestSize);
}

QFont calendarFont(const CalendarStyle& style)
{
    QFont font = designedFont(style.face, calendarDrawnSize(style.size));
    font.setItalic(style.italic);
    font.setBold(style.bold);
    font.setUnderline(style.underline);
    // Grey antialiasing, as for the caption: the wallpaper may be stretched or
    // shown on a panel with another subpixel order.
    font.setStyleStrategy(
        QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
    return font;
}

MonthGrid buildMonthGrid(int offset, const QDate& today)
{
    MonthGrid grid;
    grid.date = today.addMonths(offset); // the day clamped to the target month
    if (!grid.date.isValid())
        return grid;
    const int first = QDate(grid.date.year(), grid.date.month(), 1).dayOfWeek(); // Monday = 1
    // The highlight goes by month and year: the same month a year on is
    // another month.
    const bool thisMonth = grid.date.year() == today.year() && grid.date.month() == today.month();
    const int days = grid.date.daysInMonth();
    for (int j = 1; j <= days; ++j) {
        MonthCell& cell = grid.cells[size_t(first + j - 2)];
        cell.text = QString::number(j);
        cell.kind = thisMonth && j == grid.date.day() ? u'H' : u'N';
    }
    return grid;
}

QString calendarTitle(const QDate& date)
{
    if (!date.isValid())
        return {};
    // The name as it stands alone, as over a month's calendar; the year in
    // plain digits whatever the locale writes numbers with.
    return QLocale().standaloneMonthName(date.month(), QLocale::LongFormat) + u' ' +
           QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
}

CalendarFonts::CalendarFonts(const CalendarStyles& styles)
{
    m_entries.reserve(Parts.size());
    for (CalendarPart part : Parts) {
        QFont font = calendarFont(styles.of(part));
        // A point is 20 twips: sized in pixels of the twips-scaled painter the
        // font keeps its size whatever resolution the device reports.
        font.setPixelSize(int(std::lround(calendarDrawnSize(styles.of(part).size) * 20)));
        QFontMetricsF metrics(font);
        m_entries.push_back({std::move(font), std::move(metrics)});
    }
    const QFontMetricsF& title = m_entries[size_t(CalendarPart::Title)].metrics;
    m_metrics.columnWidth = float(title.horizontalAdvance(QStringLiteral("MMM")));
    // The height of "Mgp" as one line of text: the font's full line.
    m_metrics.lineHeight = float(lineHeightOf(title));
}

const QFont& CalendarFonts::font(CalendarPart part) const
{
    return m_entries[size_t(part)].font;
}

qreal CalendarFonts::width(CalendarPart part, const QString& text) const
{
    return float(m_entries[size_t(part)].metrics.horizontalAdvance(text));
}

qreal CalendarFonts::ascent(CalendarPart part) const
{
    return m_entries[size_t(part)].metrics.ascent();
}

qreal CalendarFonts::lineHeight(CalendarPart part) const
{
    return lineHeightOf(m_entries[size_t(part)].metrics);
}

qreal monthTop(int offset, const CalendarMetrics& metrics)
{
    const float top = (TopMargin + LinesPerMonth * float(metrics.pitch())) * float(offset);
    return top == 0 ? TopMargin : top;
}

QList<CalendarText> layoutMonth(const MonthGrid& grid, const CalendarFonts& fonts,
                                qreal canvasWidth, int offset)
{
    const CalendarMetrics& m = fonts.metrics();
    const float C = float(m.columnWidth);
    const float P = float(m.pitch());
    const float y0 = float(monthTop(offset, m));
    const float x0 = float(canvasWidth) - 7 * C;

    QList<CalendarText> out;
    out.reserve(1 + 7 + 42);
    const QString title = calendarTitle(grid.date);
    out.append({CalendarPart::Title, title,
                QPointF(x0 + 7 * C / 2 - float(fonts.width(CalendarPart::Title, title)) / 2, y0)});

    // Monday first on every system, whatever its own first day of the week.
    const QLocale locale;
    std::array<float, 7> centre{};
    const float y1 = y0 + P;
    for (int i = 0; i < 7; ++i) {
        centre[size_t(i)] = x0 + C * float(i) + C / 2;
        const QString name = locale.dayName(i + 1, QLocale::ShortFormat);
        out.append(
            {CalendarPart::Weekday, name,
             QPointF(centre[size_t(i)] - float(fonts.width(CalendarPart::Weekday, name)) / 2, y1)});
    }

    for (int row = 0; row < 6; ++row) {
        const float y = y0 + float(row + 2) * P;
        for (int i = 0; i < 7; ++i) {
            const MonthCell& cell = grid.cells[size_t(row * 7 + i)];
            if (cell.text.isEmpty())
                continue;
            const CalendarPart part = cell.kind == u'H' ? CalendarPart::Today : CalendarPart::Day;
            out.append({part, cell.text,
                        QPointF(centre[size_t(i)] - float(fonts.width(part, cell.text)) / 2, y)});
        }
    }
    return out;
}

namespace {

void drawMonth(QPainter& painter, QSizeF canvasTwips, int offset, const CalendarStyles& styles,
               const CalendarFonts& fonts, const QDate& today)
{
    const MonthGrid grid = buildMonthGrid(offset, today);
    const QColor shadow = calendarColour(styles.shadow);
    std::array<QColor, 4> colours;
    for (CalendarPart part : Parts)
        colours[size_t(part)] = calendarColour(styles.of(part).colour);

    const QList<CalendarText> texts = layoutMonth(grid, fonts, canvasTwips.width(), offset);
    int current = -1;
    for (const CalendarText& t : texts) {
        const int part = int(t.part);
        if (part != current) {
            painter.setFont(fonts.font(t.part));
            current = part;
        }
        const qreal ascent = fonts.ascent(t.part);
        if (t.part == CalendarPart::Today) {
            // The number alone may vanish into the picture (a blue today on a
            // dark photo): it gets a box of the opposite brightness, one column
            // wide, under both the number and its shadow.
            const qreal textWidth = fonts.width(t.part, t.text);
            const qreal H = std::max(fonts.metrics().lineHeight, fonts.lineHeight(t.part));
            const qreal W = std::max(fonts.metrics().columnWidth, textWidth + H / 2);
            const qreal centre = t.at.x() + textWidth / 2;
            const QRectF box(centre - W / 2 - ShadowOffset, t.at.y() - ShadowOffset,
                             W + ShadowOffset, H + ShadowOffset);
            painter.save();
            painter.setPen(Qt::NoPen);
            painter.setBrush(todayBoxColour(colours[size_t(part)]));
            painter.drawRoundedRect(box, H / 5, H / 5);
            painter.restore();
        }
        painter.setPen(shadow);
        painter.drawText(QPointF(t.at.x(), t.at.y() + ascent), t.text);
        painter.setPen(colours[size_t(part)]);
        painter.drawText(QPointF(t.at.x() - ShadowOffset, t.at.y() - ShadowOffset + ascent),
                         t.text);
    }
}

void prepare(QPainter& painter)
{
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
}

} // namespace

void drawCalendarMonth(QPainter& painter, QSizeF canvasTwips, int offset,
                       const CalendarStyles& styles, const QDate& today)
{
    const CalendarFonts fonts(styles);
    painter.save();
    prepare(painter);
    drawMonth(painter, canvasTwips, offset, styles, fonts, today);
    painter.restore();
}

std::function<void(QPainter&, QRectF)> calendarPainter(const CalendarStyles& styles, int months,
                                                       const Clock& clock)
{
    if (months < 1)
        return {};
    return [styles, months, clock = &clock](QPainter& painter, QRectF area) {
        const QDate today = clock->now().date();
        // Made here, on the thread that composes, once for all the months.
        const CalendarFonts fonts(styles);
        const QSizeF canvasTwips = area.size();
        painter.save();
        painter.translate(area.topLeft());
        prepare(painter);
        for (int offset = 0; offset < months; ++offset) {
            // Months stack downwards: once one starts below the canvas, it and
            // all after it would be clipped whole.
            if (monthTop(offset, fonts.metrics()) - ShadowOffset >= canvasTwips.height())
                break;
            drawMonth(painter, canvasTwips, offset, styles, fonts, today);
        }
        painter.restore();
    };
}

QRect calendarArea(const DesktopMonitors& monitors, bool spanned)
{
    const int count = monitors.monitorCount();
    if (count == 0)
        return {};
    MonitorInfo primary = monitors.monitor(0);
    for (int i = 0; i < count; ++i) {
        if (monitors.monitor(i).isPrimary()) {
            primary = monitors.monitor(i);
            break;
        }
    }
    QRect area = primary.workRect();
    if (!area.isValid() || area == primary.rect()) {
        const double perPixel = monitors.twipsPerPixelY() > 0 ? monitors.twipsPerPixelY() : 15.0;
        const int margin = int(std::lround(PanelPixels * 15.0 / perPixel));
        area = primary.rect().adjusted(0, std::min(margin, primary.height() / 4), 0, 0);
    }
    const QPoint origin = spanned
                              ? QPoint(monitors.virtualScreenLeft(), monitors.virtualScreenTop())
                              : primary.rect().topLeft();
    return area.translated(-origin);
}

QColor todayBoxColour(const QColor& today)
{
    // Rec. 709 luma of the colour as stored (no gamma): enough to tell a dark
    // colour from a light one.
    const QColor c = today.toRgb();
    const double luma = 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF();
    return luma < 0.5 ? QColor(Qt::white) : QColor(Qt::black);
}
