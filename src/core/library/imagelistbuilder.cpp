// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/library/imagelistbuilder.h"

#include "core/library/imagelistmodel.h"
#include "core/library/picturefiles.h"
#include "core/settings/settingsmodel.h"
#include "core/util/fileutil.h"

#include <QLocale>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

ImageListBuilder::ImageListBuilder(SettingsModel* settings, ImageListModel* images, QObject* parent)
    : QObject(parent), m_settings(settings), m_images(images)
{
    connect(&m_watcher, &QFutureWatcher<Result>::finished, this, &ImageListBuilder::onWorkerDone);
}

ImageListBuilder::~ImageListBuilder()
{
    m_watcher.cancel();
    m_watcher.waitForFinished();
}

void ImageListBuilder::rebuild()
{
    if (m_busy) {
        m_again = true;
        return;
    }
    m_busy = true;
    Q_EMIT started();
    startWorker();
}

void ImageListBuilder::startWorker()
{
    // A rebuild drops the old entries, their marks and the current position
    // at once, as the list is about to be refilled.
    m_images->clear();
    QList<Folder> folders;
    for (const FolderEntry& e : m_settings->folders()) {
        const bool uncounted = e.imageCount.isEmpty() || e.imageCount == u"0";
        folders.append({e.path, e.checked || uncounted, e.checked});
    }
    m_watcher.setFuture(QtConcurrent::run(&ImageListBuilder::walkFolders, folders));
}

void ImageListBuilder::walkFolders(QPromise<Result>& promise, const QList<Folder>& folders)
{
    const QFuture<void> work(promise.future());
    Result r;
    for (const Folder& f : folders) {
        if (work.isCanceled())
            return; // the owner is going away and reads nothing
        r.folderPaths.append(f.path);
        if (!f.walk || !pathExists(f.path)) {
            r.counts.append(-1);
            continue;
        }
        if (f.ticked && !r.unreadable.failed())
            r.unreadable = folderReadFailure(f.path);
        QStringList found = listPictureFiles(f.path, work);
        r.counts.append(found.size());
        if (f.ticked)
            r.paths += std::move(found);
    }
    promise.addResult(std::move(r));
}

void ImageListBuilder::onWorkerDone()
{
    if (m_again) {
        // The folders changed meanwhile: this result is already stale.
        m_again = false;
        startWorker();
        return;
    }
    Result r = m_watcher.result();
    m_images->setPaths(std::move(r.paths));
    m_failure = r.unreadable;

    // Counts go to the entries they were taken for, matched by position and
    // path, so that nothing lands on the wrong folder.
    QList<FolderEntry> folders = m_settings->folders();
    const QLocale locale = QLocale::system();
    for (int i = 0; i < folders.size() && i < r.counts.size(); ++i) {
        if (r.counts[i] >= 0 && folders[i].path == r.folderPaths[i])
            folders[i].imageCount = locale.toString(r.counts[i]);
    }
    m_settings->setFolders(folders);

    m_busy = false;
    Q_EMIT finished();
}
