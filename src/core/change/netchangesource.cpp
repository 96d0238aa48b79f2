// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/change/netchangesource.h"

#include "core/change/nextpicture.h"
#include "core/net/netchange.h"
#include "core/packs/netlists.h"

NetChangeSource::NetChangeSource(NetImageListModel* pictures, NetWallpaperChange* netChange,
                                 QObject* parent)
    : ChangeSource(parent), m_pictures(pictures), m_netChange(netChange)
{
    // The end of an internet change covers its download and the wallpaper
    // change that follows; the latter's own end is not this source's to tell.
    connect(m_netChange, &NetWallpaperChange::finished, this,
            [this](bool ok, const Failure& failure) { Q_EMIT changeEnded(ok, failure); });
}

int NetChangeSource::count() const
{
    return m_pictures->entryCount();
}

int NetChangeSource::takeNextRow(bool random, quint32 seed)
{
    return chooseNextNetRow(*m_pictures, random, seed);
}

void NetChangeSource::takeRow(int row)
{
    if (row < 0 || row >= count())
        return;
    m_pictures->setCurrentRow(row);
    m_pictures->setMarked(row, true);
}

QString NetChangeSource::picture(int row) const
{
    return m_pictures->picture(row).address;
}

bool NetChangeSource::startChange(int row, bool screenSaverRun)
{
    if (row < 0 || row >= count())
        return false;
    return m_netChange->start(m_pictures->picture(row).address, screenSaverRun);
}

bool NetChangeSource::isBusy() const
{
    return m_netChange->isBusy();
}
