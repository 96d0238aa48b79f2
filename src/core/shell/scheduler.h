// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Decides when the wallpaper changes. A 5-second timer calls tick(); every
// change, whatever asked for it, goes through changeNow(). The clock and
// the actions are injected, so the whole logic runs in tests without waiting.

#include "core/util/clock.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class SettingsModel;

class Scheduler : public QObject
{
    Q_OBJECT
public:
    static constexpr int TickMs = 5000;

    struct Actions
    {
        std::function<void()> localChange;              // changeToNextLocal
        std::function<void()> netChange;                // changeToNextNet
        std::function<void()> requestExit;              // set exitRequested and close the window
        std::function<void(const QString&)> showStatus; // status panel 1
        std::function<void()> placeIndicator;           // keep the busy indicator in panel 2
        // True while a change is under way; a request then changes nothing.
        std::function<bool()> changeBusy;
    };

    Scheduler(SettingsModel* settings, const Clock* clock, QString triggerFile, Actions actions,
              QObject* parent = nullptr);

    // The 5-second timer; tick() is all it does.
    void start();
    void stop();
    bool isRunning() const { return m_timer.isActive(); }

    // One tick of the timer.
    void tick();

    // Change now: pauses the timer and runs the local or the internet change.
    // False, with nothing done, while a change is under way.
    bool changeNow();

    // nextChangeTime = now + the interval.
    void scheduleNextChange();

    // Invalid (the zero date) when none is scheduled.
    QDateTime nextChangeTime() const { return m_nextChangeTime; }
    void setNextChangeTime(const QDateTime& when) { m_nextChangeTime = when; }
    void clearNextChangeTime() { m_nextChangeTime = QDateTime(); }

    bool startChangeDone() const { return m_startChangeDone; }
    bool screenSaverRun() const { return m_screenSaverRun; }

    // The prefix of the status text (from the language file; may be empty).
    void setNextUpdateText(const QString& text) { m_nextUpdateText = text; }
    QString statusText() const;

private:
    void onSettingChanged(int field);
    bool changeBusy() const { return m_actions.changeBusy && m_actions.changeBusy(); }
    bool answerTrigger();

    SettingsModel* m_settings;
    const Clock* m_clock;
    QString m_triggerFile;
    Actions m_actions;
    QTimer m_timer;
    QDateTime m_nextChangeTime;
    bool m_startChangeDone = false;
    bool m_screenSaverRun = false;
    bool m_ticking = false; // inside tick(): the timer restarts at its end
    QString m_nextUpdateText;
    QString m_stuckTrigger; // identity of a trigger file that could not be deleted
};

// Whole minutes from a to b: minute boundaries crossed, seconds ignored.
// Counted on absolute time, so the night the clocks go back or forward
// changes nothing.
qint64 minutesBetween(const QDateTime& a, const QDateTime& b);
