// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/shell/scheduler.h"

#include "core/settings/settingsmodel.h"
#include "support/fixedclock.h"
#include "support/testfiles.h"

#include <QFile>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// Every test time falls on one day in local time, so only the hour, minute and second vary between
// cases.
QDateTime at(int h, int m, int s)
{
    return QDateTime(QDate(2026, 12, 12), QTime(h, m, s));
}

class SchedulerTest : public ::testing::Test
{
protected:
    // The clock is set before the scheduler is built, so anything the scheduler reads at
    // construction sees 10:00:00.
    SchedulerTest()
    {
        clock.set(at(10, 0, 0));
        Scheduler::Actions actions;
        // Besides the time, each local change records whether it came from the screensaver trigger
        // and whether the timer was running at that moment.
        actions.localChange = [this] {
            changes.append(clock.now());
            screenSaverDuringChange.append(scheduler->screenSaverRun());
            timerDuringChange.append(scheduler->isRunning());
        };
        actions.netChange = [this] { netChanges.append(clock.now()); };
        actions.requestExit = [this] { ++exits; };
        actions.showStatus = [this](const QString& s) { status = s; };
        // The fixture's busy flag stands for a change already under way, and tests flip it to hold
        // requests back.
        actions.changeBusy = [this] { return busy; };
        // The path given here is the trigger file that the screensaver tests create to ask for a
        // change.
        scheduler = std::make_unique<Scheduler>(
            &settings, &clock, dir.filePath(QStringLiteral("Parvela.ss")), actions);
    }

    // Ticks every 5 seconds until the clock reaches the given time.
    void runUntil(const QDateTime& end)
    {
        // The scheduler ticks before the clock advances, so the end time itself is never ticked.
        // For example, runUntil(at(10, 1, 0)) from 10:00:00 ticks twelve times, from 10:00:00 to
        // 10:00:55.
        while (clock.now() < end) {
            scheduler->tick();
            clock.advanceSecs(5);
        }
    }

    TempFolder dir;
    SettingsModel settings;
    FixedClock clock;
    std::unique_ptr<Scheduler> scheduler;
    QList<QDateTime> changes, netChanges;
    QList<bool> screenSaverDuringChange, timerDuringChange;
    int exits = 0;
    bool busy = false;
    QString status = QStringLiteral("untouched");
};

} // namespace

TEST_F(SchedulerTest, ManualModeOnlyClearsTheStatus)
{
    scheduler->setNextChangeTime(at(10, 0, 0));
    scheduler->tick();
    EXPECT_EQ(status, QString());
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_EQ(scheduler->nextChangeTime(), at(10, 0, 0));
}

TEST_F(SchedulerTest, FirstTickSchedulesAndShowsTheTime)
{
    // With the interval left at its default, switching on at 10:00 schedules 10:10. Clearing that
    // time leaves the first tick, at 14:00, to schedule 14:10. The status is the prefix, then ":
    // ", then the time, and the prefix stays empty until setNextUpdateText.
    settings.setAutoEnabled(true); // schedules 10:10:00 at once
    scheduler->clearNextChangeTime();
    clock.set(at(14, 0, 0));
    scheduler->tick();
    EXPECT_EQ(scheduler->nextChangeTime(), at(14, 10, 0));
    EXPECT_EQ(status, QStringLiteral(": 14:10"));
    scheduler->setNextUpdateText(QStringLiteral("Prossimo cambio"));
    scheduler->tick();
    EXPECT_EQ(status, QStringLiteral("Prossimo cambio: 14:10"));
    EXPECT_TRUE(changes.isEmpty());
}

TEST_F(SchedulerTest, ADueChangeFiresAtTheFirstTickOfItsMinute)
{
    settings.setAutoEnabled(true);
    scheduler->setNextChangeTime(at(10, 15, 40));
    clock.set(at(10, 14, 57));
    scheduler->tick();
    EXPECT_TRUE(changes.isEmpty());
    clock.set(at(10, 15, 2));
    scheduler->tick();
    ASSERT_EQ(changes, QList<QDateTime>{at(10, 15, 2)});
    EXPECT_EQ(scheduler->nextChangeTime(), at(10, 25, 2));
    EXPECT_FALSE(timerDuringChange.front());
}

TEST_F(SchedulerTest, OneMinuteIntervalChangesEveryClockMinute)
{
    settings.setAutoEnabled(true);
    // The interval is the index plus one minute. With ticks at 3 s past each 5 s step from
    // 10:00:03, the first tick of each new minute is at :03.
    settings.setMinutesIndex(0); // 1 minute, scheduled for 10:01:00
    clock.set(at(10, 0, 3));
    scheduler->clearNextChangeTime();
    runUntil(at(10, 3, 30));
    EXPECT_EQ(changes, (QList<QDateTime>{at(10, 1, 3), at(10, 2, 3), at(10, 3, 3)}));
}

TEST_F(SchedulerTest, AMissedMinuteStillChanges)
{
    settings.setAutoEnabled(true);
    scheduler->setNextChangeTime(at(10, 15, 0));
    // A due time long past fires once, not once per missed interval, and the next time is counted
    // from now.
    clock.set(at(11, 40, 0)); // the machine slept through 10:15
    scheduler->tick();
    EXPECT_EQ(changes, QList<QDateTime>{at(11, 40, 0)});
    EXPECT_EQ(scheduler->nextChangeTime(), at(11, 50, 0));
}

TEST_F(SchedulerTest, TriggerFileIsAnsweredOnlyInAutomaticMode)
{
    const QString trigger = dir.filePath(QStringLiteral("Parvela.ss"));
    ASSERT_TRUE(writeFile(trigger, {}));
    runUntil(at(10, 1, 0));
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_TRUE(QFile::exists(trigger));

    settings.setAutoEnabled(true); // next time exists from now on
    clock.set(at(10, 1, 0));
    scheduler->tick();
    EXPECT_EQ(changes, QList<QDateTime>{at(10, 1, 0)});
    EXPECT_EQ(screenSaverDuringChange, QList<bool>{true});
    EXPECT_FALSE(scheduler->screenSaverRun());
    EXPECT_FALSE(QFile::exists(trigger));
    EXPECT_EQ(scheduler->nextChangeTime(), at(10, 11, 0));
}

TEST_F(SchedulerTest, ChangeOnStartHappensOnceOnALaterTick)
{
    // The first tick after clearing only schedules. The start change happens on the next tick, and
    // startChangeDone keeps it from happening again. Without closeOnChange, no exit is requested.
    settings.setChangeOnRun(true);
    settings.setAutoEnabled(true);
    scheduler->clearNextChangeTime();
    scheduler->tick(); // only schedules
    EXPECT_TRUE(changes.isEmpty());
    clock.set(at(10, 0, 5));
    scheduler->tick();
    EXPECT_EQ(changes.size(), 1);
    EXPECT_TRUE(scheduler->startChangeDone());
    runUntil(at(10, 5, 0));
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(exits, 0);
}

TEST_F(SchedulerTest, ChangeOnStartWithQuitRequestsTheExit)
{
    // The time set by switching on stands as the scheduling here, so the very first tick already
    // makes the start change and then asks to exit.
    settings.setChangeOnRun(true);
    settings.setCloseOnChange(true);
    settings.setAutoEnabled(true);
    clock.set(at(10, 0, 5));
    scheduler->tick();
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(exits, 1);
}

TEST_F(SchedulerTest, ChangeNowFollowsTheSourceAndPausesTheTimer)
{
    scheduler->start();
    scheduler->changeNow();
    settings.setFromTheNet(true);
    scheduler->changeNow();
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(netChanges.size(), 1);
    EXPECT_EQ(timerDuringChange, QList<bool>{false});
    EXPECT_TRUE(scheduler->isRunning());
    scheduler->stop();
}

TEST_F(SchedulerTest, ChoosingAnIntervalOrSwitchingOnReschedules)
{
    // Index 29 means 30 minutes. Choosing an interval reschedules from now even in manual mode,
    // switching on reschedules from the new now, and switching off keeps the last time.
    settings.setMinutesIndex(29);
    EXPECT_EQ(scheduler->nextChangeTime(), at(10, 30, 0));
    clock.set(at(11, 0, 0));
    settings.setAutoEnabled(true);
    EXPECT_EQ(scheduler->nextChangeTime(), at(11, 30, 0));
    clock.set(at(12, 0, 0));
    settings.setAutoEnabled(false);
    EXPECT_EQ(scheduler->nextChangeTime(), at(11, 30, 0));
}

TEST_F(SchedulerTest, RequestsDuringAChangeChangeNothing)
{
    settings.setAutoEnabled(true);
    settings.setChangeOnRun(true);
    const QString trigger = dir.filePath(QStringLiteral("Parvela.ss"));
    ASSERT_TRUE(writeFile(trigger, {}));
    scheduler->setNextChangeTime(at(10, 0, 0)); // due now
    busy = true;

    EXPECT_FALSE(scheduler->changeNow());
    runUntil(at(10, 1, 0));
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_EQ(scheduler->nextChangeTime(), at(10, 0, 0));
    EXPECT_TRUE(QFile::exists(trigger));
    EXPECT_FALSE(scheduler->startChangeDone());

    // Once the change is over, the waiting requests run at the next tick.
    busy = false;
    // After busy clears, one tick makes a single change, which answers the pending requests, and
    // it deletes the trigger file.
    scheduler->tick();
    EXPECT_EQ(changes, QList<QDateTime>{at(10, 1, 0)});
    EXPECT_FALSE(QFile::exists(trigger));
    EXPECT_TRUE(scheduler->changeNow());
}

TEST_F(SchedulerTest, ChangesKeepTheirIntervalOnTheNightsTheClocksMove)
{
    // The test needs the system time zone database. Intervals are checked in real elapsed seconds,
    // not in wall-clock time.
    const QTimeZone rome("Europe/Rome");
    ASSERT_TRUE(rome.isValid());
    const struct
    {
        QDate night;
        int minutes;
    } cases[] = {
        {QDate(2026, 10, 25), 10}, // 03:00 summer time is 02:00 again
        {QDate(2026, 10, 25), 60},
        {QDate(2026, 3, 29), 10}, // 02:00 is 03:00 summer time
        {QDate(2026, 3, 29), 60},
    };
    for (const auto& c : cases) {
        changes.clear();
        settings.setAutoEnabled(false);
        settings.setMinutesIndex(c.minutes - 1);
        const QDateTime start(c.night, QTime(0, 30), rome);
        clock.set(start);
        // Switching on at 00:30 schedules the first change one interval later.
        settings.setAutoEnabled(true); // first change due one interval from now
        const QDateTime end = start.addSecs(4 * 3600);
        runUntil(end);
        // Four real hours, one change per interval and none at the end itself.
        const int expected = 4 * 60 / c.minutes - 1;
        // The expected count is 4 * 60 / minutes - 1: 23 changes for 10 minutes and 3 for 60. The
        // change due at the end itself is never ticked.
        ASSERT_EQ(changes.size(), expected) << c.night.toString().toStdString() << " " << c.minutes;
        // The i-th change lies exactly i + 1 intervals after the start, so an hour repeated or
        // skipped neither doubles nor drops a change.
        for (int i = 0; i < expected; ++i)
            EXPECT_EQ(start.secsTo(changes[i]), qint64(i + 1) * c.minutes * 60);
    }
}

// The result is signed and counts the clock-minute boundaries crossed. One second across a minute
// boundary counts as 1, and the count goes across midnight into the next day.
TEST(MinutesBetween, CountsClockMinuteBoundaries)
{
    EXPECT_EQ(minutesBetween(at(10, 15, 2), at(10, 15, 40)), 0);
    EXPECT_EQ(minutesBetween(at(10, 14, 59), at(10, 15, 0)), 1);
    EXPECT_EQ(minutesBetween(at(10, 16, 0), at(10, 15, 59)), -1);
    EXPECT_EQ(minutesBetween(at(23, 59, 59), QDateTime(QDate(2026, 12, 13), QTime(0, 0, 1))), 1);
    // The same instant in two zones is no minute apart.
    const QDateTime utc(QDate(2026, 10, 25), QTime(1, 5), QTimeZone::utc());
    // The two values are the same instant, so a different wall-clock reading in another zone still
    // gives 0.
    EXPECT_EQ(minutesBetween(utc, utc.toTimeZone(QTimeZone("Europe/Rome"))), 0);
}
