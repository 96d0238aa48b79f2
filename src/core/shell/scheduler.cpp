// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/shell/scheduler.h"

#include "core/logging.h"
#include "core/settings/settingsmodel.h"
#include "core/util/fileutil.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Every zone in use is a whole number of minutes away from UTC, so the
// minute boundaries of absolute time are those of the local clock.
qint64 absoluteMinute(const QDateTime& t)
{
    const qint64 s = t.toSecsSinceEpoch();
    return s >= 0 ? s / 60 : -((-s + 59) / 60);
}

QString fileIdentity(const QString& path)
{
    const QFileInfo fi(path);
    return QStringLiteral("%1/%2/%3")
        .arg(fi.fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch())
        .arg(fi.size())
        .arg(fi.fileTime(QFileDevice::FileMetadataChangeTime).toMSecsSinceEpoch());
}

} // namespace

qint64 minutesBetween(const QDateTime& a, const QDateTime& b)
{
    return absoluteMinute(b) - absoluteMinute(a);
}

Scheduler::Scheduler(SettingsModel* settings, const Clock* clock, QString triggerFile,
                     Actions actions, QObject* parent)
    : QObject(parent), m_settings(settings), m_clock(clock), m_triggerFile(std::move(triggerFile)),
      m_actions(std::move(actions))
{
    m_timer.setInterval(TickMs);
    m_timer.setTimerType(Qt::CoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &Scheduler::tick);
    connect(m_settings, &SettingsModel::changed, this,
            [this](SettingsModel::Field f) { onSettingChanged(int(f)); });
}

void Scheduler::start()
{
    m_timer.start();
}
void Scheduler::stop()
{
    m_timer.stop();
}

void Scheduler::onSettingChanged(int field)
{
    // Switching automatic mode on, or choosing an interval, starts a new
    // interval from now; switching it off leaves the time as it is.
    const auto f = SettingsModel::Field(field);
    if (f == SettingsModel::Field::Minutes ||
        (f == SettingsModel::Field::AutoEnabled && m_settings->autoEnabled()))
        scheduleNextChange();
}

void Scheduler::scheduleNextChange()
{
    m_nextChangeTime = m_clock->now().addSecs(qint64(m_settings->changeMinutes()) * 60);
}

bool Scheduler::changeNow()
{
    if (changeBusy())
        return false;
    const bool wasRunning = m_timer.isActive();
    m_timer.stop();
    const auto& change = m_settings->fromTheNet() ? m_actions.netChange : m_actions.localChange;
    if (change)
        change();
    if (wasRunning && !m_ticking)
        m_timer.start();
    return true;
}

QString Scheduler::statusText() const
{
    return m_nextUpdateText + QStringLiteral(": ") +
           m_nextChangeTime.toString(QStringLiteral("HH:mm"));
}

bool Scheduler::answerTrigger()
{
    if (!fileExists(m_triggerFile))
        return false;
    const QString identity = fileIdentity(m_triggerFile);
    if (!m_stuckTrigger.isEmpty() && identity == m_stuckTrigger)
        return false; // already answered; it could not be deleted
    if (QFile::remove(m_triggerFile)) {
        m_stuckTrigger.clear();
    } else {
        qCWarning(lcShell) << "cannot delete the trigger file" << m_triggerFile;
        m_stuckTrigger = identity;
    }
    return true;
}

void Scheduler::tick()
{
    if (m_actions.showStatus)
        m_actions.showStatus(QString());
    if (!m_settings->autoEnabled())
        return;

    m_ticking = true;
    m_timer.stop();
    if (!m_nextChangeTime.isValid()) {
        scheduleNextChange();
    } else if (changeBusy()) {
        // A change is under way: the trigger file, a due time and the change
        // on start all wait for a later tick.
    } else if (answerTrigger()) {
        m_screenSaverRun = true;
        changeNow();
        m_screenSaverRun = false;
        scheduleNextChange();
    } else if (minutesBetween(m_clock->now(), m_nextChangeTime) <= 0) {
        // Due in this clock minute, or missed while the machine slept.
        changeNow();
        scheduleNextChange();
    } else if (m_settings->changeOnRun() && !m_startChangeDone) {
        m_startChangeDone = true;
        changeNow();
        if (m_settings->closeOnChange()) {
            m_ticking = false;
            if (m_actions.requestExit)
                m_actions.requestExit();
            return;
        }
    }
    if (m_actions.showStatus)
        m_actions.showStatus(statusText());
    if (m_actions.placeIndicator)
        m_actions.placeIndicator();
    m_ticking = false;
    m_timer.start();
}
