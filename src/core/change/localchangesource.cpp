// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/change/localchangesource.h"

#include "core/change/nextpicture.h"
#include "core/library/imagelistmodel.h"
#include "core/logging.h"
#include "core/wallpaper/wallpaperchanger.h"

LocalChangeSource::LocalChangeSource(ImageListModel* images, WallpaperChanger* changer,
                                     QObject* parent)
    : ChangeSource(parent), m_images(images), m_changer(changer)
{
    connect(m_changer, &WallpaperChanger::finished, this, [this](bool ok) {
        if (!m_running)
            return;
        m_running = false;
        Q_EMIT changeEnded(ok);
    });
}

int LocalChangeSource::count() const
{
    return m_images->entryCount();
}

int LocalChangeSource::takeNextRow(bool random, quint32 seed)
{
    return chooseNextLocalRow(*m_images, random, seed);
}

void LocalChangeSource::takeRow(int row)
{
    if (row < 0 || row >= count())
        return;
    m_images->setCurrentRow(row);
    m_images->setMarked(row, true);
}

QString LocalChangeSource::picture(int row) const
{
    return m_images->path(row);
}

bool LocalChangeSource::startChange(int row, bool screenSaverRun)
{
    if (row < 0 || row >= count())
        return false;
    QString refusal;
    // Its end is always told later, from the worker.
    m_running =
        m_changer->change(PictureSource::file(m_images->path(row)), screenSaverRun, &refusal);
    if (!m_running)
        qCInfo(lcShell).noquote() << "picture" << row + 1 << "not applied:" << refusal;
    return m_running;
}

bool LocalChangeSource::isBusy() const
{
    return m_changer->isChanging();
}
