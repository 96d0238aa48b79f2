// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/parvela/busyindicator.h"

#include "support/testfiles.h"

#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Style 2 is the bar. Its width fixes how far the strip can travel; the height of 16 is arbitrary.
void barOfWidth(BusyIndicator& w, int width)
{
    w.setIndicatorStyle(2);
    w.resize(width, 16);
}

// The pixel at a point given in device-independent pixels.
QColor colourAt(const QImage& img, int x, int y)
{
    // grab() returns an image at the screen's device pixel ratio, so logical coordinates are
    // scaled before reading a pixel. On a 2.0 display, point (19, 5) is read at (38, 10).
    const qreal dpr = img.devicePixelRatio();
    return QColor(img.pixel(int(x * dpr), int(y * dpr)));
}

QTimer* stepTimer(BusyIndicator& w)
{
    // The timer is found by its object name, so renaming it inside the widget breaks these tests.
    return w.findChild<QTimer*>(QStringLiteral("stepTimer"));
}

} // namespace

TEST(BusyIndicatorTest, StartsWithTheStoredDefaults)
{
    BusyIndicator w;
    EXPECT_EQ(w.indicatorStyle(), 0);
    EXPECT_FALSE(w.isRunning());
    EXPECT_EQ(w.stepInterval(), 25);
    EXPECT_EQ(w.backColor(), w.palette().color(QPalette::Base));
    EXPECT_TRUE(w.toolTipText().isEmpty());
    EXPECT_EQ(w.counter(), 0);
    EXPECT_TRUE(w.movingForwards());
    EXPECT_EQ(w.size(), QSize(30, 30));

    w.setToolTipText(QStringLiteral("scaricamento"));
    EXPECT_EQ(w.toolTip(), QStringLiteral("scaricamento"));
}

// Style 0 has 101 frames (0 to 100), so 101 steps wrap to 0 and 102 steps give 1. Style 1 has ten
// frames, so 25 steps land on 25 mod 10 = 5.
TEST(BusyIndicatorTest, RingStylesWrapAroundTheirFrames)
{
    const struct
    {
        int style;
        int steps;
        int counter;
    } cases[] = {
        {0, 1, 1}, {0, 100, 100}, {0, 101, 0}, {0, 102, 1}, {1, 9, 9}, {1, 10, 0}, {1, 25, 5},
    };
    for (const auto& c : cases) {
        BusyIndicator w;
        w.setIndicatorStyle(c.style);
        for (int i = 0; i < c.steps; ++i)
            w.step();
        EXPECT_EQ(w.counter(), c.counter) << "style " << c.style << ", " << c.steps << " steps";
    }
}

// The ring styles force a 30 x 30 size but keep the requested position. The bar accepts any
// geometry.
TEST(BusyIndicatorTest, RingStylesKeepTheSizeOfOneFrame)
{
    for (int style : {0, 1}) {
        BusyIndicator w;
        w.setIndicatorStyle(style);
        w.setGeometry(7, 3, 120, 14);
        EXPECT_EQ(w.geometry(), QRect(7, 3, 30, 30)) << "style " << style;
    }
    BusyIndicator bar;
    bar.setIndicatorStyle(2);
    bar.setGeometry(7, 3, 120, 14);
    EXPECT_EQ(bar.geometry(), QRect(7, 3, 120, 14));
}

// Ties round to even. For example, width 100 gives (100 - 53) / 6 = 7.83, which rounds to 8, plus
// 3 is 11. Width 68 gives 2.5, which rounds to 2, so the last position is 5. Widths below 53 make
// the last position fall, down to -6 at width 0.
TEST(BusyIndicatorTest, BarStepWidthAndLastPositionRoundHalvesToEven)
{
    // N = round((W - 53) / 6) + 3 with the 46-pixel strip and 4 + 3 pixel caps.
    const struct
    {
        int width;
        int last;
    } cases[] = {
        {53, 3},   // 0
        {56, 3},   // 0.5 -> 0
        {62, 5},   // 1.5 -> 2
        {68, 5},   // 2.5 -> 2
        {74, 7},   // 3.5 -> 4
        {100, 11}, // 7.83 -> 8
        {50, 3},   // -0.5 -> 0
        {44, 1},   // -1.5 -> -2
        {0, -6},   // -8.83 -> -9
    };
    for (const auto& c : cases) {
        BusyIndicator w;
        barOfWidth(w, c.width);
        EXPECT_EQ(w.stepWidth(), 6) << c.width;
        EXPECT_EQ(w.lastPosition(), c.last) << "width " << c.width;
    }
}

// With N = 3 the counter climbs to N + 1 = 4, turns, runs down to -4 and turns again. Each turning
// point is shown once, never twice in a row.
TEST(BusyIndicatorTest, NarrowBarBouncesBetweenMinusFourAndNPlusOne)
{
    BusyIndicator w;
    barOfWidth(w, 53); // N = 3, barely wider than caps and strip
    const std::vector<int> expected = {1,  2,  3,  4,  3, 2, 1, 0, -1, -2, -3,
                                       -4, -3, -2, -1, 0, 1, 2, 3, 4,  3,  2};
    std::vector<int> seen;
    for (size_t i = 0; i < expected.size(); ++i) {
        w.step();
        seen.push_back(w.counter());
    }
    EXPECT_EQ(seen, expected);
}

TEST(BusyIndicatorTest, StoppingKeepsTheBarWhereItWasAndItsDirection)
{
    BusyIndicator w;
    barOfWidth(w, 53);
    w.setStepInterval(5);
    // Six steps go 1 2 3 4 3 2, which leaves the bar moving backwards.
    for (int i = 0; i < 6; ++i)
        w.step(); // 1 2 3 4 3 2: on its way back
    ASSERT_EQ(w.counter(), 2);
    ASSERT_FALSE(w.movingForwards());

    w.setRunning(true);
    w.setRunning(false);
    EXPECT_EQ(w.counter(), 2);
    EXPECT_FALSE(w.movingForwards());
    w.setRunning(true);
    w.setRunning(false);
    // Starting and stopping kept the backward direction, so the next step goes from 2 to 1.
    w.step();
    EXPECT_EQ(w.counter(), 1);

    // A new style starts its own animation afresh.
    w.setIndicatorStyle(0);
    EXPECT_EQ(w.counter(), 0);
    EXPECT_TRUE(w.movingForwards());
}

TEST(BusyIndicatorTest, TimerRunsOnlyWhileEnabled)
{
    BusyIndicator w;
    w.setIndicatorStyle(1);
    QTimer* timer = stepTimer(w);
    ASSERT_NE(timer, nullptr);
    EXPECT_FALSE(timer->isActive());

    // Changing the interval while stopped must leave the timer idle.
    w.setStepInterval(5);
    EXPECT_FALSE(timer->isActive()) << "a new interval must not wake an idle indicator";
    w.setRunning(true);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 5);
    // With a 5 ms period, three steps should come well within the five-second limit.
    EXPECT_TRUE(waitUntil([&] { return w.counter() >= 3; }, 5000));

    w.setRunning(false);
    EXPECT_FALSE(timer->isActive());
    const int stopped = w.counter();
    // Sixty milliseconds is twelve 5 ms periods, so any leftover tick would move the counter.
    QTest::qWait(60);
    EXPECT_EQ(w.counter(), stopped);

    // A period that is not positive keeps the timer off instead of spinning.
    w.setRunning(true);
    // A zero period stops the timer even though the indicator is still running. A positive period
    // then restarts it at that interval.
    w.setStepInterval(0);
    EXPECT_FALSE(timer->isActive());
    w.setStepInterval(40);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 40);
}

TEST(BusyIndicatorTest, PicturesShowTheirStateOnTheBackColour)
{
    const QColor back(200, 20, 20);
    const auto shot = [](BusyIndicator& w) { return w.grab().toImage(); };

    // Filler: frame 0 all light, frame 50 all dark, back colour in the corner.
    BusyIndicator filler;
    filler.setBackColor(back);
    const QImage light = shot(filler);
    // Fifty steps bring the filler to frame 50, its all-dark picture.
    for (int i = 0; i < 50; ++i)
        filler.step();
    const QImage dark = shot(filler);
    EXPECT_EQ(colourAt(light, 0, 0).name(), back.name());
    // Inside the first segment clockwise from twelve o'clock.
    EXPECT_GT(qGray(colourAt(light, 19, 5).rgb()), qGray(colourAt(dark, 19, 5).rgb()) + 60);

    // Roller: the ten frames loop.
    BusyIndicator roller;
    roller.setIndicatorStyle(1);
    const QImage first = shot(roller);
    roller.step();
    EXPECT_TRUE(shot(roller) != first);
    for (int i = 0; i < 9; ++i)
        roller.step();
    // After ten steps the roller is back on frame 0, so it must match the first picture pixel for
    // pixel.
    EXPECT_TRUE(shot(roller) == first);

    // Bar: the strip is at the start of the trough, and moves one step right.
    BusyIndicator bar;
    barOfWidth(bar, 120);
    bar.setBackColor(back);
    const auto greenAt = [](const QImage& img, int x) {
        const QColor c = colourAt(img, x, 8);
        // Green has to beat red by 40, so the red back colour (200, 20, 20) never counts as strip.
        return c.green() > c.red() + 40;
    };
    QImage img = shot(bar);
    // The strip starts after the 4-pixel cap and is 46 pixels wide. So x = 24 lies inside it, and
    // x = 60 lies in the bare trough.
    EXPECT_TRUE(greenAt(img, 4 + 20));
    EXPECT_FALSE(greenAt(img, 4 + 46 + 10));
    EXPECT_EQ(colourAt(img, 60, 8).name(), back.name()) << "the trough shows the back colour";
    for (int i = 0; i < 5; ++i)
        bar.step();
    img = shot(bar);
    // Five steps of 6 pixels move the strip 30 pixels right, to start at x = 34. So x = 54 is now
    // inside it and x = 14 is behind it.
    EXPECT_TRUE(greenAt(img, 4 + 30 + 20));
    EXPECT_FALSE(greenAt(img, 4 + 10));
}
