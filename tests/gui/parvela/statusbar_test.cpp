// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/parvela/statusbar.h"

#include "gui/common/twips.h"
#include "gui/parvela/busyindicator.h"
#include "support/fixedclock.h"
#include "support/testfiles.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QMainWindow>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

std::string text(const QString& s)
{
    return s.toStdString();
}

std::string shortDate(const QDate& d)
{
    return text(QLocale::system().toString(d, QLocale::ShortFormat));
}

// The time panel shows hours and minutes in the locale's style (12 or 24
// hours), never seconds.
bool showsHourAndMinute(const QString& shown, const QTime& t)
{
    const QStringList numbers =
        shown.split(QRegularExpression(QStringLiteral("\\D+")), Qt::SkipEmptyParts);
    if (numbers.size() != 2 || numbers[1].size() != 2 || numbers[1].toInt() != t.minute())
        return false;
    const int hour = numbers[0].toInt();
    return hour == t.hour() || hour == (t.hour() + 11) % 12 + 1;
}

} // namespace

TEST(MainStatusBarTest, PanelsTakeTheirDesignWidthsAndTheTextPanelTheRest)
{
    MainStatusBar bar;
    EXPECT_GE(bar.height(), twips::toPixelsY(&bar, 300));
    const int indicatorWidth = twips::toPixelsX(&bar, 1000);
    const int textMin = twips::toPixelsX(&bar, 2000);

    for (int width : {700, 200}) {
        bar.resize(width, bar.height());
        QRect r[5];
        for (int n = 1; n <= 4; ++n) {
            r[n] = bar.panelRect(n);
            ASSERT_FALSE(r[n].isEmpty()) << "panel " << n << " at width " << width;
        }
        // Left to right, each inside its column and no wider than it.
        for (int n = 2; n <= 4; ++n)
            EXPECT_GT(r[n].left(), r[n - 1].right()) << "panel " << n;
        EXPECT_LE(r[2].width(), indicatorWidth);
        EXPECT_GE(r[2].width(), indicatorWidth - 6);
        EXPECT_GE(r[3].width(), twips::toPixelsX(&bar, 1100) - 6);
        EXPECT_GE(r[4].width(), twips::toPixelsX(&bar, 600) - 6);
        EXPECT_GE(r[1].width(), textMin - 6) << "panel 1 keeps its minimum";
        if (width == 700) {
            EXPECT_LE(width - r[4].right(), 6) << "panel 1 stretches to fill the bar";
        }
    }
    EXPECT_TRUE(bar.panelRect(0).isEmpty());
    EXPECT_TRUE(bar.panelRect(5).isEmpty());
}

TEST(MainStatusBarTest, IndicatorIsABarAtRestThatStaysInPanelTwo)
{
    QMainWindow window;
    auto* bar = new MainStatusBar;
    window.setStatusBar(bar);
    window.resize(500, 300);
    window.show();

    BusyIndicator* busyIndicator = bar->indicator();
    ASSERT_NE(busyIndicator, nullptr);
    EXPECT_EQ(busyIndicator->indicatorStyle(), 2);
    EXPECT_EQ(busyIndicator->stepInterval(), 25);
    EXPECT_FALSE(busyIndicator->isRunning());
    EXPECT_EQ(busyIndicator->parentWidget(), bar);

    for (int width : {500, 820, 330}) {
        window.resize(width, 300);
        EXPECT_TRUE(waitUntil([&] { return bar->width() == width; }, 5000)) << width;
        EXPECT_EQ(busyIndicator->geometry(), bar->panelRect(2)) << "window width " << width;
    }
}

TEST(MainStatusBarTest, BusyWorksRunTheIndicatorAndTheLastToEndRestoresIt)
{
    // The window is hidden, as Parvela's is in the notification area: the
    // indicator's own visibility is what is kept, not whether it is on screen.
    QMainWindow window;
    auto* bar = new MainStatusBar;
    window.setStatusBar(bar);
    BusyIndicator* busyIndicator = bar->indicator();

    for (bool atRest : {false, true}) {
        SCOPED_TRACE(atRest);
        bar->setIndicatorVisibleAtRest(atRest);
        EXPECT_EQ(busyIndicator->isHidden(), !atRest);
        bar->beginBusy(); // a list rebuild
        EXPECT_FALSE(busyIndicator->isHidden());
        EXPECT_TRUE(busyIndicator->isRunning());
        bar->beginBusy(); // a download meanwhile
        bar->endBusy();
        EXPECT_TRUE(busyIndicator->isRunning()) << "the rebuild still runs";
        // The source chosen meanwhile decides the visibility after the work.
        bar->setIndicatorVisibleAtRest(!atRest);
        EXPECT_FALSE(busyIndicator->isHidden());
        bar->setIndicatorVisibleAtRest(atRest);
        bar->endBusy();
        EXPECT_FALSE(busyIndicator->isRunning());
        EXPECT_EQ(busyIndicator->isHidden(), !atRest);
        bar->endBusy(); // one end too many changes nothing
        EXPECT_FALSE(busyIndicator->isRunning());
        EXPECT_EQ(busyIndicator->isHidden(), !atRest);
    }
}

TEST(MainStatusBarTest, PlaceInPanelMovesAControlIntoThePanelOrLeavesIt)
{
    MainStatusBar bar;
    bar.resize(600, bar.height());

    QWidget elsewhere;
    auto* shown = new QLabel(QStringLiteral("x"), &elsewhere);
    shown->setGeometry(5, 5, 10, 10);
    auto* hidden = new QLabel(QStringLiteral("y"), &elsewhere);
    hidden->hide();

    placeInPanel(&bar, 3, shown);
    EXPECT_EQ(shown->parentWidget(), &bar);
    EXPECT_EQ(shown->geometry(), bar.panelRect(3));
    EXPECT_FALSE(shown->isHidden()) << "moving a control does not hide it";
    placeInPanel(&bar, 4, hidden);
    EXPECT_EQ(hidden->parentWidget(), &bar);
    EXPECT_TRUE(hidden->isHidden()) << "nor show one its host keeps hidden";

    // A bar with no room (not laid out, or minimised), or a panel that does
    // not exist: the control stays where it is.
    auto* label = new QLabel(QStringLiteral("z"), &elsewhere);
    label->setGeometry(5, 5, 10, 10);
    placeInPanel(&bar, 0, label);
    placeInPanel(&bar, 5, label);
    bar.setFixedSize(0, 0);
    ASSERT_TRUE(bar.panelRect(2).isEmpty());
    placeInPanel(&bar, 2, label);
    EXPECT_EQ(label->parentWidget(), &elsewhere);
    EXPECT_EQ(label->geometry(), QRect(5, 5, 10, 10));
    placeInPanel(&bar, 2, nullptr);
    placeInPanel(nullptr, 2, label);
}

TEST(MainStatusBarTest, ClockPanelsShowTheCurrentDateAndTime)
{
    const QDateTime before = QDateTime::currentDateTime();
    MainStatusBar bar;
    const QDateTime after = QDateTime::currentDateTime();
    const std::string date = text(bar.dateText());
    const QString time = bar.timeText();
    EXPECT_TRUE(date == shortDate(before.date()) || date == shortDate(after.date())) << date;
    EXPECT_TRUE(showsHourAndMinute(time, before.time()) || showsHourAndMinute(time, after.time()))
        << text(time);
}

TEST(MainStatusBarTest, ClockWakesOnlyAtTheNextMinuteAndTurnsTheDateAtMidnight)
{
    FixedClock time(QDateTime(QDate(2024, 2, 28), QTime(23, 59, 59, 900)));
    MainStatusBar bar;
    bar.setClock(&time);
    QTimer* clock = bar.findChild<QTimer*>(QStringLiteral("clockTimer"));
    ASSERT_NE(clock, nullptr);
    EXPECT_FALSE(clock->isActive()) << "a hidden bar has nothing to keep up to date";

    bar.show();
    EXPECT_EQ(text(bar.dateText()), shortDate(time.now().date()));
    EXPECT_TRUE(showsHourAndMinute(bar.timeText(), time.now().time())) << text(bar.timeText());
    ASSERT_TRUE(clock->isActive());
    EXPECT_TRUE(clock->isSingleShot());
    EXPECT_GE(clock->interval(), 100);
    EXPECT_LE(clock->interval(), 1000);

    time.set(QDateTime(QDate(2024, 2, 29), QTime(0, 0, 0, 40)));
    EXPECT_TRUE(
        waitUntil([&] { return text(bar.dateText()) == shortDate(time.now().date()); }, 5000));
    EXPECT_TRUE(showsHourAndMinute(bar.timeText(), time.now().time())) << text(bar.timeText());
    ASSERT_TRUE(clock->isActive());
    EXPECT_GE(clock->interval(), 59000);
    EXPECT_LE(clock->interval(), 61000);

    bar.hide();
    EXPECT_FALSE(clock->isActive());
    time.advanceSecs(150);
    bar.show();
    EXPECT_TRUE(showsHourAndMinute(bar.timeText(), time.now().time()))
        << "showing brings the clock up to date: " << text(bar.timeText());
    EXPECT_TRUE(clock->isActive());
}

TEST(MainStatusBarTest, AFailureShowsInTwoLinesThatKeepItsStartAndItsEnd)
{
    const QFontMetrics metrics(QApplication::font());
    const int width = 40 * metrics.averageCharWidth();
    const QString sentence = QStringLiteral("The desktop did not take the new wallpaper: ");
    const struct
    {
        const char* what;
        QString text;
    } cases[] = {
        {"short", QStringLiteral("No folder is ticked.")},
        {"words",
         sentence + QStringLiteral("the program said so and so and more of it than fits in two "
                                   "lines of this row, with the reason at its very end")},
        // Long tokens without a space wrap anywhere rather than spill over.
        {"tokens",
         sentence + QStringLiteral("portal (XDG_CURRENT_DESKTOP=Hyprland,XDG_SESSION_TYPE=wayland,"
                                   "DISPLAY=set):/a/very/long/path/without/any/space/in/it.bmp")},
    };
    for (const auto& c : cases) {
        const QString shown = MainStatusBar::twoLines(c.text, QApplication::font(), width);
        const QStringList lines = shown.split(u'\n');
        EXPECT_LE(lines.size(), 2) << c.what;
        for (const QString& line : lines)
            EXPECT_LE(metrics.horizontalAdvance(line), width) << c.what << ": " << text(line);
        EXPECT_TRUE(shown.startsWith(c.text.left(10))) << c.what << ": " << text(shown);
        EXPECT_TRUE(shown.endsWith(c.text.right(4))) << c.what << ": " << text(shown);
    }
}
