// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/change/localchangesource.h"

#include "core/change/nextpicture.h"
#include "core/library/imagelistmodel.h"
#include "core/library/picturefiles.h"
#include "core/logging.h"
#include "core/settings/settingsmodel.h"
#include "core/util/fileutil.h"

#include <QDir>

#include "core/wallpaper/wallpaperchanger.h"
#include <algorithm>

LocalChangeSource::LocalChangeSource(ImageListModel* images, WallpaperChanger* changer,
                                     QObject* parent)
    : ChangeSource(parent), m_images(images), m_changer(changer)
{
    connect(m_changer, &WallpaperChanger::finished, this, [this](bool ok, const Failure& failure) {
        if (!m_running)
            return;
        m_running = false;
        Q_EMIT changeEnded(ok, failure);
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

Failure LocalChangeSource::checkBeforeChange()
{
    if (!m_settings)
        return {};
    QList<FolderEntry> folders = m_settings->folders();
    const int n = count();
    // A stick plugged in again: its folder comes back to the list.
    const qsizetype returned = m_goneFolders.removeIf(
        [](const QString& folder) { return pathExists(folder) && !QDir(folder).isEmpty(); });
    if (returned > 0)
        Q_EMIT foldersReturned();
    QStringList gone;
    for (FolderEntry& folder : folders) {
        if (!folder.checked)
            continue;
        const QString prefix = withSlash(folder.path);
        // A folder that was unmounted may leave its mount point behind,
        // empty: the list's first picture from it tells. A picture removed
        // on its own is not a folder gone.
        bool there = pathExists(folder.path);
        for (int row = 0; there && row < n; ++row) {
            if (m_images->path(row).startsWith(prefix)) {
                there = fileExists(m_images->path(row)) || !QDir(folder.path).isEmpty();
                break;
            }
        }
        if (!there) {
            gone.append(prefix);
            if (!m_goneFolders.contains(folder.path))
                m_goneFolders.append(folder.path);
            folder.imageCount = QStringLiteral("0");
        }
    }
    if (gone.isEmpty())
        return {};
    // The rest of the list stays as it was built; only what is gone leaves.
    QStringList kept;
    for (int row = 0; row < n; ++row) {
        const QString& path = m_images->path(row);
        if (std::none_of(gone.cbegin(), gone.cend(),
                         [&path](const QString& folder) { return path.startsWith(folder); }))
            kept.append(path);
    }
    qCWarning(lcShell).noquote() << "folder gone:" << gone.join(QStringLiteral(", ")) << "-"
                                 << n - kept.size() << "pictures leave the list";
    m_images->setPaths(std::move(kept));
    m_settings->setFolders(folders);
    QString first = gone.first();
    if (first.size() > 1)
        first.chop(1);
    return Failure::of(FailureCode::FolderGone, first);
}

Failure LocalChangeSource::emptyListFailure() const
{
    if (!m_settings)
        return Failure::of(FailureCode::NoPictures);
    const QList<FolderEntry> folders = m_settings->folders();
    bool ticked = false;
    for (const FolderEntry& f : folders) {
        if (!f.checked)
            continue;
        ticked = true;
        // The walk finds nothing in a folder it cannot read: that is the
        // reason to tell, not an empty folder.
        if (pathExists(f.path)) {
            if (const Failure unreadable = folderReadFailure(f.path); unreadable.failed())
                return unreadable;
        }
    }
    return Failure::of(ticked ? FailureCode::NoPictures : FailureCode::NoFolderTicked);
}

void LocalChangeSource::markShown(int row)
{
    if (row >= 0 && row < count())
        m_images->setMarked(row, true);
}

bool LocalChangeSource::isBusy() const
{
    return m_changer->isChanging();
}
