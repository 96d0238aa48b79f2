// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/wallpaper/calendar.h"

#include "core/wallpaper/composer.h"
#include "core/wallpaper/monitors.h"
#include "support/fixedclock.h"

#include <QImage>
#include <QLocale>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Month and weekday names come from the default locale: one whose week starts
// on a Sunday, so that a Monday-first row is the calendar's own doing.
class LocaleFixed : public ::testing::Test
{
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

using MonthGridTest = LocaleFixed;
using CalendarDrawing = LocaleFixed;

QString cellsText(const MonthGrid& g, int from, int to)
{
    QStringList out;
    for (int k = from; k <= to; ++k)
        out << g.cells[size_t(k)].text + g.cells[size_t(k)].kind;
    return out.join(u' ');
}

int firstDayCell(const MonthGrid& g)
{
    for (int k = 0; k < 42; ++k) {
        if (g.cells[size_t(k)].text == QLatin1String("1"))
            return k;
    }
    return -1;
}

int highlighted(const MonthGrid& g)
{
    int found = -1;
    for (int k = 0; k < 42; ++k) {
        if (g.cells[size_t(k)].kind == u'H') {
            EXPECT_EQ(found, -1) << "two highlighted cells";
            found = k;
        }
    }
    return found;
}

// The rectangle of pixels of exactly this colour inside `area`.
QRect inkOf(const QImage& img, QColor colour, QRect area)
{
    area &= img.rect();
    QRect r;
    const QRgb want = colour.rgb();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            if (line[x] == want)
                r |= QRect(x, y, 1, 1);
        }
    }
    return r;
}

QRect toPixels(const QRectF& twips, double perPixel)
{
    return QRectF(twips.x() / perPixel, twips.y() / perPixel, twips.width() / perPixel,
                  twips.height() / perPixel)
        .toAlignedRect();
}

} // namespace

TEST_F(MonthGridTest, MondayFirstTablesOfFixedDates)
{
    const struct
    {
        QDate today;
        int offset;
        QDate shown;   // the moved date, day clamped
        int firstCell; // where day 1 lands
        int lastCell;  // where the last day lands
        int today_;    // the highlighted cell, -1 for none
    } cases[] = {
        // February 2027 starts on a Monday: no blank before day 1, 28 days in rows 0-3.
        {QDate(2027, 2, 10), 0, QDate(2027, 2, 10), 0, 27, 9},
        // March 2026 starts on a Sunday: six blanks.
        {QDate(2026, 3, 15), 0, QDate(2026, 3, 15), 6, 36, 20},
        // The 31st: later months show every day, and no highlight.
        {QDate(2027, 1, 31), 1, QDate(2027, 2, 28), 0, 27, -1},
        {QDate(2027, 1, 31), 2, QDate(2027, 3, 31), 0, 30, -1},
        {QDate(2026, 1, 31), 1, QDate(2026, 2, 28), 6, 33, -1},
        // Today's date only in today's month, not a year on.
        {QDate(2026, 3, 15), 12, QDate(2027, 3, 15), 0, 30, -1},
        {QDate(2026, 3, 31), -1, QDate(2026, 2, 28), 6, 33, -1},
        // A 29 February a year on is the 28th.
        {QDate(2028, 2, 29), 12, QDate(2029, 2, 28), 3, 30, -1},
    };
    for (const auto& c : cases) {
        const std::string what =
            c.today.toString(Qt::ISODate).toStdString() + " offset " + std::to_string(c.offset);
        const MonthGrid g = buildMonthGrid(c.offset, c.today);
        EXPECT_EQ(g.date, c.shown) << what;
        EXPECT_EQ(firstDayCell(g), c.firstCell) << what;
        for (int k = 0; k < 42; ++k) {
            const MonthCell& cell = g.cells[size_t(k)];
            if (k < c.firstCell || k > c.lastCell) {
                EXPECT_TRUE(cell.text.isEmpty() && cell.kind == u'L') << what << " cell " << k;
            } else {
                EXPECT_EQ(cell.text, QString::number(k - c.firstCell + 1)) << what << " cell " << k;
                EXPECT_NE(cell.kind, u'L') << what << " cell " << k;
            }
        }
        EXPECT_EQ(highlighted(g), c.today_) << what;
    }
    EXPECT_EQ(cellsText(buildMonthGrid(0, QDate(2026, 3, 15)), 18, 22), "13N 14N 15H 16N 17N");
}

TEST_F(MonthGridTest, TitleIsTheFullMonthNameAndTheYear)
{
    EXPECT_EQ(calendarTitle(QDate(2006, 1, 1)), QStringLiteral("January 2006"));
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    EXPECT_EQ(calendarTitle(QDate(2027, 2, 3)), QStringLiteral("febbraio 2027"));
    EXPECT_EQ(calendarTitle(QDate(987, 5, 1)),
              QLocale().standaloneMonthName(5, QLocale::LongFormat) + QStringLiteral(" 0987"));
}

TEST_F(CalendarDrawing, MonthsStackDownTheRightEdge)
{
    const CalendarFonts fonts{CalendarStyles()};
    const CalendarMetrics& m = fonts.metrics();
    ASSERT_GT(m.columnWidth, 0);
    ASSERT_GT(m.lineHeight, 0);
    const float P = float(m.lineHeight) + 8;
    EXPECT_FLOAT_EQ(float(monthTop(0, m)), 24);
    EXPECT_FLOAT_EQ(float(monthTop(1, m)), 24 + 8 * P);
    EXPECT_FLOAT_EQ(float(monthTop(2, m)), 2 * (24 + 8 * P));

    const qreal W = 28800;
    const float C = float(m.columnWidth);
    const float x0 = float(W) - 7 * C;
    // A February starting on a Monday takes eight lines like any month.
    const MonthGrid feb = buildMonthGrid(1, QDate(2027, 1, 20));
    const QList<CalendarText> texts = layoutMonth(feb, fonts, W, 1);
    ASSERT_EQ(texts.size(), 1 + 7 + 28);
    const float y0 = float(monthTop(1, m));

    const CalendarText& title = texts[0];
    EXPECT_EQ(title.part, CalendarPart::Title);
    EXPECT_EQ(title.text, QStringLiteral("February 2027"));
    EXPECT_NEAR(title.at.x() + fonts.width(CalendarPart::Title, title.text) / 2, x0 + 7 * C / 2,
                0.01);
    EXPECT_FLOAT_EQ(float(title.at.y()), y0);

    for (int i = 0; i < 7; ++i) {
        const CalendarText& day = texts[1 + i];
        EXPECT_EQ(day.part, CalendarPart::Weekday);
        // Monday first although this locale's week starts on Sunday.
        EXPECT_EQ(day.text, QLocale().dayName(i + 1, QLocale::ShortFormat)) << i;
        EXPECT_NEAR(day.at.x() + fonts.width(CalendarPart::Weekday, day.text) / 2,
                    x0 + C * i + C / 2, 0.01);
        EXPECT_FLOAT_EQ(float(day.at.y()), y0 + P);
    }
    // Day 1 under Monday on the first week row; the 28th under Sunday on the fourth.
    const CalendarText& first = texts[8];
    EXPECT_EQ(first.text, QStringLiteral("1"));
    EXPECT_EQ(first.part, CalendarPart::Day);
    EXPECT_NEAR(first.at.x() + fonts.width(CalendarPart::Day, "1") / 2, x0 + C / 2, 0.01);
    EXPECT_FLOAT_EQ(float(first.at.y()), y0 + 2 * P);
    const CalendarText& last = texts.last();
    EXPECT_EQ(last.text, QStringLiteral("28"));
    EXPECT_NEAR(last.at.x() + fonts.width(CalendarPart::Day, "28") / 2, x0 + 6 * C + C / 2, 0.01);
    EXPECT_FLOAT_EQ(float(last.at.y()), y0 + 5 * P);
    // The block of columns ends at the canvas's right edge.
    EXPECT_NEAR(x0 + 7 * C, W, 0.01);
}

TEST_F(CalendarDrawing, EachTextInItsColourWithTheShadowBelowRight)
{
    // Four twips a pixel: the 8-twip shadow offset is two whole pixels.
    const double perPixel = 4;
    CalendarStyles styles;
    styles.title = {
        QStringLiteral("Tahoma"), 12, false, true, false, calendarColourValue(QColor(255, 0, 0))};
    styles.weekday = {
        QStringLiteral("Tahoma"), 12, false, true, false, calendarColourValue(QColor(0, 255, 0))};
    styles.day = {
        QStringLiteral("Tahoma"), 12, false, true, false, calendarColourValue(QColor(0, 0, 255))};
    styles.today = {
        QStringLiteral("Tahoma"), 12, false, true, false, calendarColourValue(QColor(255, 255, 0))};
    styles.shadow = calendarColourValue(QColor(255, 0, 255));
    const QColor grey(128, 128, 128);

    QImage img(1400, 1000, QImage::Format_RGB32);
    img.fill(grey);
    const QSizeF canvas(img.width() * perPixel, img.height() * perPixel);
    const QDate today(2026, 3, 15); // a Sunday-first month: 15 is a Sunday, cell 20
    {
        QPainter p(&img);
        p.scale(1 / perPixel, 1 / perPixel);
        drawCalendarMonth(p, canvas, 0, styles, today);
    }

    const CalendarFonts fonts(styles);
    const qreal H = fonts.metrics().lineHeight;
    const QList<CalendarText> texts =
        layoutMonth(buildMonthGrid(0, today), fonts, canvas.width(), 0);
    auto textBox = [&](const CalendarText& t, qreal shift) {
        return toPixels(QRectF(t.at.x() - shift, t.at.y() - shift, fonts.width(t.part, t.text), H),
                        perPixel);
    };
    auto find = [&](const QString& text) {
        for (const CalendarText& t : texts) {
            if (t.text == text)
                return t;
        }
        ADD_FAILURE() << "no text " << text.toStdString();
        return CalendarText{};
    };

    // The title in its colour 8 twips left of and above its shadow, whose
    // visible edges are two pixels right of and below the text's.
    const CalendarText title = texts[0];
    const QRect titleArea = textBox(title, 8).adjusted(-4, -4, 4, 4);
    const QRect titleInk = inkOf(img, QColor(255, 0, 0), titleArea);
    const QRect titleShadow = inkOf(img, QColor(255, 0, 255), titleArea);
    ASSERT_FALSE(titleInk.isEmpty());
    ASSERT_FALSE(titleShadow.isEmpty());
    EXPECT_TRUE(textBox(title, 8).contains(titleInk));
    EXPECT_EQ(titleShadow.right(), titleInk.right() + 2);
    EXPECT_EQ(titleShadow.bottom(), titleInk.bottom() + 2);

    // Day 1 (a Sunday, the seventh column) in the day colour, the 15th in
    // today's, and no today colour anywhere else.
    const CalendarText first = find(QStringLiteral("1"));
    EXPECT_EQ(first.part, CalendarPart::Day);
    EXPECT_FALSE(inkOf(img, QColor(0, 0, 255), textBox(first, 8)).isEmpty());
    const CalendarText fifteenth = find(QStringLiteral("15"));
    EXPECT_EQ(fifteenth.part, CalendarPart::Today);
    const QRect todayInk = inkOf(img, QColor(255, 255, 0), img.rect());
    ASSERT_FALSE(todayInk.isEmpty());
    EXPECT_TRUE(textBox(fifteenth, 8).contains(todayInk));
    EXPECT_FALSE(inkOf(img, QColor(0, 255, 0), textBox(texts[1], 8)).isEmpty()); // Monday
    // Nothing left of the seven columns but the grey.
    const int x0 = int((canvas.width() - 7 * fonts.metrics().columnWidth) / perPixel);
    EXPECT_TRUE(inkOf(img, grey, QRect(0, 0, x0 - 4, img.height())) ==
                QRect(0, 0, x0 - 4, img.height()));
}

TEST_F(CalendarDrawing, TwelveMonthsOnAFullHdScreenAreClippedNotMoved)
{
    const FixedClock clock(QDateTime(QDate(2026, 3, 15), QTime(12, 0)));
    const CalendarStyles styles; // "Tahoma" 8 pt
    EXPECT_FALSE(calendarPainter(styles, 0, clock));

    ComposeRequest r;
    r.picture = QImage(QSize(64, 36), QImage::Format_RGB32);
    r.picture.fill(Qt::black);
    r.canvasPixels = QSize(1920, 1080);
    r.layoutIndex = LayoutTile; // no caption or credit line to tell apart
    r.calendar = calendarPainter(styles, 12, clock);
    ASSERT_TRUE(r.calendar);
    const ComposeResult out = composeOnScreenCanvas(r);
    ASSERT_TRUE(out.ok()) << out.failure.logText().toStdString();
    const QImage& img = out.image;

    const CalendarFonts fonts(styles);
    const CalendarMetrics& m = fonts.metrics();
    ASSERT_GT(monthTop(11, m), 1080 * 15) << "twelve months fit this screen: no clipping to see";
    const int x0 = int((1920 * 15 - 7 * m.columnWidth) / 15);
    // Drawn: the column reaches the bottom rows of the screen.
    QRect ink;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            if (img.pixel(x, y) != qRgb(0, 0, 0))
                ink |= QRect(x, y, 1, 1);
        }
    }
    EXPECT_GE(ink.left(), x0 - 2) << "a month moved left of the column";
    EXPECT_GE(ink.bottom(), 1080 - 1 - int(m.pitch() * 2 / 15));
    EXPECT_LE(ink.top(), int(24 / 15) + 4);

    // The same months one at a time through drawCalendarMonth draw the same picture.
    QImage one(img.size(), QImage::Format_RGB32);
    one.fill(Qt::black);
    {
        QPainter p(&one);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        p.scale(1.0 / 15, 1.0 / 15);
        for (int offset = 0; offset < 12; ++offset)
            drawCalendarMonth(p, QSizeF(1920 * 15, 1080 * 15), offset, styles, clock.now().date());
    }
    EXPECT_TRUE(one == img.convertToFormat(QImage::Format_RGB32));
}

namespace {

double relativeLuminance(QRgb c)
{
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double contrast(QRgb a, QRgb b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

TEST_F(CalendarDrawing, TodayStandsOutOnWhiteAndOnBlackPictures)
{
    // Today's digits against the pixels right around them (its box, or the
    // picture where no box is drawn): at least 3:1, the contrast large text
    // needs to be read, for the stored default look and the dialog's reset one.
    const FixedClock clock(QDateTime(QDate(2026, 12, 15), QTime(12, 0)));
    CalendarStyles whiteToday;
    whiteToday.today.colour = 0xFFFFFF;
    const struct
    {
        const char* look;
        CalendarStyles styles;
    } looks[] = {{"stored default", CalendarStyles{}},
                 {"reset", calendarResetLook()},
                 {"white today", whiteToday}};
    for (auto look : looks) {
        // Large enough that the digits' stems have pixels of the exact colour.
        look.styles.today.size = 12;
        look.styles.today.bold = true;
        for (const QColor picture : {QColor(Qt::white), QColor(Qt::black)}) {
            ComposeRequest r;
            r.picture = QImage(QSize(80, 60), QImage::Format_RGB32);
            r.picture.fill(picture);
            r.canvasPixels = QSize(800, 600);
            r.layoutIndex = 2; // fitted: the picture covers the whole canvas
            r.calendar = calendarPainter(look.styles, 1, clock);
            const ComposeResult out = composeOnScreenCanvas(r);
            ASSERT_TRUE(out.ok());
            const QImage img = out.image.convertToFormat(QImage::Format_RGB32);

            const CalendarFonts fonts(look.styles);
            const QList<CalendarText> texts =
                layoutMonth(buildMonthGrid(0, clock.now().date()), fonts, 800 * 15, 0);
            const auto today = std::find_if(texts.cbegin(), texts.cend(), [](const auto& t) {
                return t.part == CalendarPart::Today;
            });
            ASSERT_NE(today, texts.cend());
            const QRgb digit = calendarColour(look.styles.today.colour).rgb();
            const QRect digits =
                inkOf(img, QColor(digit),
                      QRect(int(today->at.x() / 15) - 2, int(today->at.y() / 15) - 2,
                            int(fonts.width(CalendarPart::Today, today->text) / 15) + 4,
                            int(fonts.lineHeight(CalendarPart::Today) / 15) + 4));
            ASSERT_FALSE(digits.isEmpty()) << look.look;
            // The pixels just outside the digits' ink, on its left and right.
            const int y = digits.center().y();
            for (const int x : {digits.left() - 2, digits.right() + 2}) {
                EXPECT_GE(contrast(digit, img.pixel(x, y)), 3.0)
                    << look.look << " on " << picture.name().toStdString() << " at " << x;
            }
        }
    }
}

TEST(CalendarArea, ThePrimaryMonitorsWorkAreaOnTheCanvas)
{
    auto screen = [](QRect geometry, QRect available, bool primary, qreal ratio = 1.0) {
        ScreenFigures f;
        f.geometry = geometry;
        f.availableGeometry = available;
        f.primary = primary;
        f.devicePixelRatio = ratio;
        return f;
    };
    const QRect fullHd(0, 0, 1920, 1080);
    const struct
    {
        const char* what;
        QList<ScreenFigures> screens;
        bool spanned;
        QRect expected;
    } cases[] = {
        {"a top panel",
         {screen(fullHd, QRect(0, 27, 1920, 1053), true)},
         false,
         QRect(0, 27, 1920, 1053)},
        {"a panel on the right",
         {screen(fullHd, QRect(0, 0, 1880, 1080), true)},
         false,
         QRect(0, 0, 1880, 1080)},
        {"no work area: a panel's height kept free",
         {screen(fullHd, fullHd, true)},
         false,
         QRect(0, 32, 1920, 1048)},
        {"no work area at twice the scale",
         {screen(QRect(0, 0, 960, 540), QRect(0, 0, 960, 540), true, 2.0)},
         false,
         QRect(0, 64, 1920, 1016)},
        {"spanned, the primary right of the other",
         {screen(QRect(-1280, 0, 1280, 720), QRect(-1280, 0, 1280, 720), false),
          screen(fullHd, QRect(0, 27, 1920, 1053), true)},
         true,
         QRect(1280, 27, 1920, 1053)},
        {"one screen of two, primary second",
         {screen(QRect(-1280, 0, 1280, 720), QRect(-1280, 0, 1280, 720), false),
          screen(fullHd, QRect(0, 27, 1920, 1053), true)},
         false,
         QRect(0, 27, 1920, 1053)},
        {"no monitor", {}, false, QRect()},
    };
    for (const auto& c : cases) {
        QList<ScreenFigures> screens = c.screens;
        for (ScreenFigures& f : screens)
            f.logicalDpiY = 96.0;
        EXPECT_EQ(calendarArea(DesktopMonitors(screens), c.spanned), c.expected) << c.what;
    }
}
