// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/change/picturechanger.h"

#include "core/change/changesource.h"
#include "core/change/nextpicture.h"
#include "core/logging.h"
#include "core/settings/settingsmodel.h"

PictureChanger::PictureChanger(const SettingsModel* settings, ChangeSource* local,
                               ChangeSource* net, QObject* parent)
    : QObject(parent), m_settings(settings), m_local(local), m_net(net)
{
    for (ChangeSource* source : {m_local, m_net})
        connect(source, &ChangeSource::changeEnded, this, &PictureChanger::onSourceEnded);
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
    const int row = source.takeNextRow(m_settings->random(), selectionSeed());
    if (row < 0)
        return false; // an empty list: nothing changes
    start(source, row, screenSaverRun);
    return true;
}

bool PictureChanger::applyRow(ChangeSource& source, int row, bool screenSaverRun)
{
    if (row < 0 || row >= source.count() || isChanging())
        return false;
    source.takeRow(row);
    return start(source, row, screenSaverRun);
}

bool PictureChanger::start(ChangeSource& source, int row, bool screenSaverRun)
{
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

void PictureChanger::onSourceEnded(bool ok)
{
    m_running = false;
    Q_EMIT changeEnded(ok);
}
