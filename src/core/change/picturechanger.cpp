// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/change/picturechanger.h"

#include "core/change/changesource.h"
#include "core/change/nextpicture.h"
#include "core/logging.h"
#include "core/settings/settingsmodel.h"

#include <algorithm>

namespace {

// The picture itself is at fault: another one may well be shown.
bool pictureAtFault(FailureCode code)
{
    return code == FailureCode::PictureUnreadable || code == FailureCode::PictureUndecodable ||
           code == FailureCode::PictureTooLarge;
}

} // namespace

PictureChanger::PictureChanger(const SettingsModel* settings, ChangeSource* local,
                               ChangeSource* net, QObject* parent)
    : QObject(parent), m_settings(settings), m_local(local), m_net(net)
{
    for (ChangeSource* source : {m_local, m_net}) {
        connect(source, &ChangeSource::changeEnded, this,
                [this, source](bool ok, const Failure& failure) {
                    onSourceEnded(source, ok, failure);
                });
    }
}

ChangeSource& PictureChanger::currentSource() const
{
    return m_settings->fromTheNet() ? *m_net : *m_local;
}

bool PictureChanger::isChanging() const
{
    return m_running || m_local->isBusy() || m_net->isBusy();
}

bool PictureChanger::changeNow(bool screenSaverRun)
{
    // Refused before anything is chosen, so no picture is marked shown that
    // never reaches the desktop.
    if (isChanging())
        return false;
    ChangeSource& source = currentSource();
    m_notice = source.checkBeforeChange();
    const int row = source.takeNextRow(m_settings->random(), selectionSeed());
    if (row < 0) {
        // An empty list: nothing changes, but the user hears why.
        setFailure(m_notice.failed() ? m_notice : source.emptyListFailure());
        return false;
    }
    m_mayPassOn = true;
    m_screenSaverRun = screenSaverRun;
    m_attempts = 1;
    m_passedBy = {};
    start(source, row, screenSaverRun);
    return true;
}

bool PictureChanger::applyRow(ChangeSource& source, int row, bool screenSaverRun)
{
    if (row < 0 || row >= source.count() || isChanging())
        return false;
    source.takeRow(row);
    // The user chose this picture: when it cannot be shown, they hear so.
    m_mayPassOn = false;
    m_attempts = 1;
    m_passedBy = {};
    m_notice = {};
    return start(source, row, screenSaverRun);
}

bool PictureChanger::start(ChangeSource& source, int row, bool screenSaverRun)
{
    m_row = row;
    Q_EMIT pictureChosen(&source, row);
    // Numbered from 1 as the user counts; scripts read the picture from here.
    qCDebug(lcShell) << (&source == m_net ? "net picture" : "picture") << row + 1
                     << source.picture(row);
    // Set first: a change that fails at once may end before it is accepted.
    m_running = true;
    const bool accepted = m_pipeline ? m_pipeline(source, row, screenSaverRun)
                                     : source.startChange(row, screenSaverRun);
    if (!accepted) {
        m_running = false;
        return false;
    }
    if (m_running) // not when it has ended already
        Q_EMIT changeStarted();
    return true;
}

void PictureChanger::onSourceEnded(ChangeSource* source, bool ok, const Failure& failure)
{
    m_running = false;
    if (!ok && pictureAtFault(failure.code)) {
        // One broken file never stops the wallpaper from changing.
        source->markShown(m_row);
        m_passedBy = failure;
        // Only the local list: each try of the internet's would be a download.
        if (m_mayPassOn && source == m_local &&
            m_attempts < std::min(MaxAttempts, source->count())) {
            const int row = source->takeNextRow(m_settings->random(), selectionSeed());
            if (row >= 0) {
                ++m_attempts;
                if (start(*source, row, m_screenSaverRun))
                    return;
            }
        }
    }
    Failure told;
    if (ok) {
        told = m_notice.failed() ? m_notice : m_passedBy;
    } else if (m_attempts > 1 && pictureAtFault(failure.code)) {
        told = failure;
        told.code = FailureCode::NoPictureShown;
        told.count = m_attempts;
    } else {
        told = failure.failed() ? failure : Failure::of(FailureCode::WallpaperNotSet);
    }
    m_mayPassOn = false;
    setFailure(told);
    Q_EMIT changeEnded(ok);
}

void PictureChanger::setFailure(const Failure& failure)
{
    if (failure == m_failure)
        return;
    m_failure = failure;
    Q_EMIT failureChanged(m_failure);
}
