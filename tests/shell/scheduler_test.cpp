/*
 * Drives the Scheduler with a fake clock that only the test moves, and with actions that record
 * each local change, net change, exit request and status text. Each test sets the settings model,
 * places or clears the next change time, moves the clock and calls tick() by hand, or calls
 * runUntil() for a run of 5-second ticks. It then checks the recorded lists. The trigger file path
 * lies in the test's temporary folder, so creating a file there is the request the scheduler
 * answers with a change flagged as a screen saver run.
 */
#include "shell/scheduler.h"

#include "settings/settingsmodel.h"
#include "support/testfiles.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Returns whatever the test last stored in t, so each tick sees an exact, chosen time.
class FakeClock : public Clock
{
public:
    QDateTime now() const override { return t; }
    QDateTime t;
};

// Every time falls on one fixed day, so comparisons turn on hour, minute and second only; the last
// MinutesBetween case builds the next day explicitly.
QDateTime at(int h, int m, int s) { return QDateTime(QDate(2026, 12, 12), QTime(h, m, s)); }

class SchedulerTest : public ::testing::Test
{
protected:
    // The clock stands at 10:00:00 before the scheduler exists, and tests that reschedule without
    // moving it expect times counted from there, such as 10:30:00 for a 30-minute interval.
    SchedulerTest()
    {
        clock.t = at(10, 0, 0);
        Scheduler::Actions actions;
        // Besides the time, the local action records whether the scheduler flagged the change as a
        // screen saver run and whether its timer was running, so tests see the state during the
        // change, not after it.
        actions.localChange = [this] {
            changes.append(clock.t);
            screenSaverDuringChange.append(scheduler->screenSaverRun());
            timerDuringChange.append(scheduler->isRunning());
        };
        actions.netChange = [this] { netChanges.append(clock.t); };
        actions.requestExit = [this] { ++exits; };
        actions.showStatus = [this](const QString& s) { status = s; };
        // The scheduler keeps pointers to settings and clock; both are declared before scheduler,
        // so they are destroyed after it.
        scheduler = std::make_unique<Scheduler>(&settings, &clock,
                                                dir.filePath(QStringLiteral("Parvela.ss")), actions);
    }

    // Ticks every 5 seconds until the clock reaches the given time.
    void runUntil(const QDateTime& end)
    {
        // With ticks 5 seconds apart, a change due in some minute is seen at the first tick inside
        // that minute, so recorded times keep the seconds of the start, e.g. 10:01:03 from a start
        // at 10:00:03.
        while (clock.t < end) {
            scheduler->tick();
            clock.t = clock.t.addSecs(5);
        }
    }

    TempFolder dir;
    SettingsModel settings;
    FakeClock clock;
    std::unique_ptr<Scheduler> scheduler;
    QList<QDateTime> changes, netChanges;
    QList<bool> screenSaverDuringChange, timerDuringChange;
    int exits = 0;
    // Starts non-empty so a test can tell that a tick wrote an empty status.
    QString status = QStringLiteral("untouched");
};

} // namespace

TEST_F(SchedulerTest, ManualModeOnlyClearsTheStatus)
{
    // Automatic mode is off by default, so even a due time is neither fired nor moved; the tick
    // only clears the status.
    scheduler->setNextChangeTime(at(10, 0, 0));
    scheduler->tick();
    EXPECT_EQ(status, QString());
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_EQ(scheduler->nextChangeTime(), at(10, 0, 0));
}

TEST_F(SchedulerTest, FirstTickSchedulesAndShowsTheTime)
{
    settings.setAutoEnabled(true); // schedules 10:10:00 at once
    // With no next time, the next tick schedules one from the clock, 10 minutes ahead at the
    // default interval.
    scheduler->clearNextChangeTime();
    clock.t = at(14, 0, 0);
    scheduler->tick();
    EXPECT_EQ(scheduler->nextChangeTime(), at(14, 10, 0));
    // The status is the next-update text, empty until set, then ": " and the hours and minutes of
    // the next change.
    EXPECT_EQ(status, QStringLiteral(": 14:10"));
    scheduler->setNextUpdateText(QStringLiteral("Prossimo cambio"));
    scheduler->tick();
    EXPECT_EQ(status, QStringLiteral("Prossimo cambio: 14:10"));
    EXPECT_TRUE(changes.isEmpty());
}

TEST_F(SchedulerTest, ADueChangeFiresAtTheFirstTickOfItsMinute)
{
    settings.setAutoEnabled(true);
    // Due at 10:15:40 yet fired at 10:15:02: the test holds that a change fires once the clock is
    // in its minute, and the next one counts 10 minutes from the tick.
    scheduler->setNextChangeTime(at(10, 15, 40));
    clock.t = at(10, 14, 57);
    scheduler->tick();
    EXPECT_TRUE(changes.isEmpty());
    clock.t = at(10, 15, 2);
    scheduler->tick();
    ASSERT_EQ(changes, QList<QDateTime>{at(10, 15, 2)});
    EXPECT_EQ(scheduler->nextChangeTime(), at(10, 25, 2));
    // The timer is paused while the local action runs.
    EXPECT_FALSE(timerDuringChange.front());
}

TEST_F(SchedulerTest, OneMinuteIntervalChangesEveryClockMinute)
{
    settings.setAutoEnabled(true);
    settings.setMinutesIndex(0); // 1 minute, scheduled for 10:01:00
    clock.t = at(10, 0, 3);
    scheduler->clearNextChangeTime();
    runUntil(at(10, 3, 30));
    EXPECT_EQ(changes, (QList<QDateTime>{at(10, 1, 3), at(10, 2, 3), at(10, 3, 3)}));
}

TEST_F(SchedulerTest, AMissedMinuteStillChanges)
{
    settings.setAutoEnabled(true);
    scheduler->setNextChangeTime(at(10, 15, 0));
    clock.t = at(11, 40, 0); // the machine slept through 10:15
    scheduler->tick();
    EXPECT_EQ(changes, QList<QDateTime>{at(11, 40, 0)});
    // The next time counts from when the change happened, not from the missed time.
    EXPECT_EQ(scheduler->nextChangeTime(), at(11, 50, 0));
}

TEST_F(SchedulerTest, TriggerFileIsAnsweredOnlyInAutomaticMode)
{
    const QString trigger = dir.filePath(QStringLiteral("Parvela.ss"));
    ASSERT_TRUE(writeFile(trigger, {}));
    // In manual mode a minute of ticks leaves the trigger file in place and makes no change.
    runUntil(at(10, 1, 0));
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_TRUE(QFile::exists(trigger));

    settings.setAutoEnabled(true); // next time exists from now on
    clock.t = at(10, 1, 0);
    scheduler->tick();
    EXPECT_EQ(changes, QList<QDateTime>{at(10, 1, 0)});
    // The change runs with the screen saver flag raised, the flag drops afterwards and the file is
    // removed, so one file yields one change.
    EXPECT_EQ(screenSaverDuringChange, QList<bool>{true});
    EXPECT_FALSE(scheduler->screenSaverRun());
    EXPECT_FALSE(QFile::exists(trigger));
    EXPECT_EQ(scheduler->nextChangeTime(), at(10, 11, 0));
}

TEST_F(SchedulerTest, ChangeOnStartHappensOnceOnALaterTick)
{
    settings.setChangeOnRun(true);
    settings.setAutoEnabled(true);
    scheduler->clearNextChangeTime();
    // Change on start skips the tick that schedules; the next tick does it, and startChangeDone
    // keeps later ticks from repeating it.
    scheduler->tick(); // only schedules
    EXPECT_TRUE(changes.isEmpty());
    clock.t = at(10, 0, 5);
    scheduler->tick();
    EXPECT_EQ(changes.size(), 1);
    EXPECT_TRUE(scheduler->startChangeDone());
    runUntil(at(10, 5, 0));
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(exits, 0);
}

TEST_F(SchedulerTest, ChangeOnStartWithQuitRequestsTheExit)
{
    settings.setChangeOnRun(true);
    settings.setCloseOnChange(true);
    settings.setAutoEnabled(true);
    // The next time set at construction is kept here, and the first tick still makes the change on
    // start; with close on change set, one exit is requested.
    clock.t = at(10, 0, 5);
    scheduler->tick();
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(exits, 1);
}

TEST_F(SchedulerTest, ChangeNowFollowsTheSourceAndPausesTheTimer)
{
    scheduler->start();
    scheduler->cambiaADESSO();
    settings.setFromTheNet(true);
    // With fromTheNet set the same call goes to the net action; the timer is off during the local
    // change and running again afterwards.
    scheduler->cambiaADESSO();
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(netChanges.size(), 1);
    EXPECT_EQ(timerDuringChange, QList<bool>{false});
    EXPECT_TRUE(scheduler->isRunning());
    scheduler->stop();
}

TEST_F(SchedulerTest, ChoosingAnIntervalOrSwitchingOnReschedules)
{
    // Index 29 gives 30 minutes from the clock; switching automatic mode on reschedules from the
    // new clock time, switching it off leaves the time as it was.
    settings.setMinutesIndex(29);
    EXPECT_EQ(scheduler->nextChangeTime(), at(10, 30, 0));
    clock.t = at(11, 0, 0);
    settings.setAutoEnabled(true);
    EXPECT_EQ(scheduler->nextChangeTime(), at(11, 30, 0));
    clock.t = at(12, 0, 0);
    settings.setAutoEnabled(false);
    EXPECT_EQ(scheduler->nextChangeTime(), at(11, 30, 0));
}

TEST(MinutesBetween, CountsClockMinuteBoundaries)
{
    // Counts minute boundaries crossed, ignoring seconds: one second across 10:15 gives 1,
    // reversed order gives a negative count, and crossing midnight still gives 1.
    EXPECT_EQ(minutesBetween(at(10, 15, 2), at(10, 15, 40)), 0);
    EXPECT_EQ(minutesBetween(at(10, 14, 59), at(10, 15, 0)), 1);
    EXPECT_EQ(minutesBetween(at(10, 16, 0), at(10, 15, 59)), -1);
    EXPECT_EQ(minutesBetween(at(23, 59, 59), QDateTime(QDate(2026, 12, 13), QTime(0, 0, 1))), 1);
}
