// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The month calendars on the wallpaper: the Monday-first table of a month's
// days (buildMonthGrid), where each text of a month goes (layoutMonth) and the
// drawing itself (drawCalendarMonth), in twips, stacked down the right-hand edge of
// the canvas, every text with its shadow.

#include <QColor>
#include <QDate>
#include <QFont>
#include <QFontMetricsF>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <array>
#include <functional>
#include <vector>

class Clock;
class DesktopMonitors;
class QPainter;

// A font and a colour for one kind of calendar text. The colour is kept as the
// settings file stores it: red in the low byte, then green, then blue.
struct CalendarStyle
{
    QString face = QStringLiteral("Tahoma");
    float size = 8; // points; whatever the settings file held, 0 included
    bool italic = false;
    bool bold = false;
    bool underline = false;
    qint32 colour = 0xFFFFFF;

    bool operator==(const CalendarStyle&) const = default;
};

// The parts of a calendar, numbered as the customisation dialog numbers them.
enum class CalendarPart
{
    Title = 0,   // month and year; its font also sets column width and line pitch
    Weekday = 1, // the row of abbreviated weekday names
    Day = 2,     // day numbers
    Today = 3,   // today's day number
};

// The four text styles and the shadow colour behind every text.
struct CalendarStyles
{
    CalendarStyle title;
    CalendarStyle weekday;
    CalendarStyle day;
    CalendarStyle today{QStringLiteral("Tahoma"), 8, false, false, false, 0xFF0000};
    qint32 shadow = 0;

    const CalendarStyle& of(CalendarPart part) const;
    CalendarStyle& of(CalendarPart part);

    bool operator==(const CalendarStyles&) const = default;
};

// The look the customisation dialog's Reset puts on the sample: "Tahoma"
// 8 pt plain everywhere, white title and days, light grey weekdays, a red
// today and a black shadow. (A settings file without styles gives the
// defaults of CalendarStyles instead: white weekdays and a blue today.)
CalendarStyles calendarResetLook();

// Stored colour value <-> colour. Values of 0x80000000 and above (names of
// system colours where the files were first made) keep their low 24 bits.
QColor calendarColour(qint32 value);
qint32 calendarColourValue(const QColor& colour);

// The font a style draws with, in points: the face through the designed-face
// stand-ins (core/wallpaper/fonts.h). A size that is not a usable point size
// (0 or less, from a damaged value, or absurdly large) draws at the nearest
// of 1 and 1600 points.
QFont calendarFont(const CalendarStyle& style);
qreal calendarDrawnSize(float size);

// One cell of the month table: the day number in decimal (empty for a blank
// cell) and its kind, 'L' blank, 'N' an ordinary day, 'H' today.
struct MonthCell
{
    QString text;
    QChar kind = u'L';
};

// Six weeks of seven days, Monday first: cell = week row * 7 + column.
struct MonthGrid
{
    QDate date; // today moved by the offset in calendar months, day clamped
    std::array<MonthCell, 42> cells;
};

// The month `offset` calendar months after today's (0 = this month). Only
// today's own month highlights a day: today's.
MonthGrid buildMonthGrid(int offset, const QDate& today);

// The title of the month that holds `date`: the full month name in the
// default locale's language, a blank, and the year in four digits.
QString calendarTitle(const QDate& date);

// One text of a drawn month: its shadow's top-left corner in twips. The text
// itself is drawn 8 twips left of and above it.
struct CalendarText
{
    CalendarPart part;
    QString text;
    QPointF at;
};

// Column width and line pitch of a month, from the title font (twips).
struct CalendarMetrics
{
    qreal columnWidth = 0; // width of "MMM"
    qreal lineHeight = 0;  // height of "Mgp"
    qreal pitch() const { return lineHeight + 8; }
};

// Fonts and metrics of the four styles, made once and used for any number of
// months: the fonts are sized in twips (one pixel of a twips-scaled painter).
class CalendarFonts
{
public:
    explicit CalendarFonts(const CalendarStyles& styles);

    const QFont& font(CalendarPart part) const;
    qreal width(CalendarPart part, const QString& text) const;
    qreal ascent(CalendarPart part) const;
    qreal lineHeight(CalendarPart part) const;
    const CalendarMetrics& metrics() const { return m_metrics; }

private:
    struct Entry
    {
        QFont font;
        QFontMetricsF metrics;
    };
    std::vector<Entry> m_entries; // by CalendarPart
    CalendarMetrics m_metrics;
};

// Where every text of a month goes on a canvas `canvasWidth` twips wide, in
// drawing order: the title, the weekdays Monday to Sunday, the days row by row.
// Blank cells have no text and are left out.
QList<CalendarText> layoutMonth(const MonthGrid& grid, const CalendarFonts& fonts,
                                qreal canvasWidth, int offset);

// Top of month `offset` in twips: 24 for the first, then eight lines a month,
// with a 24-twip gap above every month from the third on.
qreal monthTop(int offset, const CalendarMetrics& metrics);

// Draws month `offset` (0 = today's) on a painter scaled to twips, canvas
// `canvasTwips` in size: each text first in the shadow colour at its point,
// then in its style's colour 8 twips left of and above it.
void drawCalendarMonth(QPainter& painter, QSizeF canvasTwips, int offset,
                       const CalendarStyles& styles, const QDate& today);

// What the composer calls to draw `months` calendars (offsets 0 to months - 1)
// with these styles, stacked down the right-hand edge of the area it is given
// (twips); empty when months is below 1. Today is read from the clock when the
// callback runs, so the clock must outlive the callback.
std::function<void(QPainter&, QRectF)> calendarPainter(const CalendarStyles& styles, int months,
                                                       const Clock& clock);

// Where the calendars go on the screen canvas, in canvas pixels: the primary
// monitor's work area, so that no panel or tray covers them. The canvas is the
// whole virtual screen when `spanned`, else the primary monitor alone. Where
// the desktop reports no work area (Wayland, a bare X server) the height of a
// usual top panel is kept free instead. Empty when there is no monitor.
QRect calendarArea(const DesktopMonitors& monitors, bool spanned);

// The colour of the box behind today's number: white behind a dark today
// colour, black behind a light one, so that the number stands out from the
// box and the box from any picture the number would not stand out from.
QColor todayBoxColour(const QColor& today);
