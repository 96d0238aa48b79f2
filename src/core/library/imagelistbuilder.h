// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Rebuilds the local picture list from the ticked folders,
// walking the folder trees on a worker thread while the window stays
// responsive, and refreshes the folders' picture counts.

#include "core/util/failure.h"

#include <QFutureWatcher>
#include <QObject>
#include <QStringList>

template <typename T> class QPromise;

class ImageListModel;
class SettingsModel;

class ImageListBuilder : public QObject
{
    Q_OBJECT
public:
    ImageListBuilder(SettingsModel* settings, ImageListModel* images, QObject* parent = nullptr);
    ~ImageListBuilder() override;

    // Starts a rebuild. One asked for while another runs is not mixed with
    // it: it runs once the current one has ended, on the folders as they are
    // then (several such requests make one rebuild).
    void rebuild();
    bool isBusy() const { return m_busy; }
    // The first ticked folder the last rebuild could not read (its pictures
    // are missing from the list); nothing when every one could be read.
    const Failure& failure() const { return m_failure; }

Q_SIGNALS:
    // Bracket every rebuild, queued ones included as one: the owner pauses the
    // change timer, hides the lists and runs the busy indicator in between.
    void started();
    void finished();

private:
    struct Folder
    {
        QString path;
        bool walk = false; // ticked, or not counted yet
        bool ticked = false;
    };
    struct Result
    {
        QStringList paths;          // of the ticked folders, in list order
        QList<qint64> counts;       // per folder; -1 where it stays as it was
        QList<QString> folderPaths; // the folders the counts belong to
        Failure unreadable;         // the first ticked folder that cannot be read
    };

    void startWorker();
    void onWorkerDone();
    static void walkFolders(QPromise<Result>& promise, const QList<Folder>& folders);

    SettingsModel* m_settings;
    ImageListModel* m_images;
    QFutureWatcher<Result> m_watcher;
    bool m_busy = false;
    bool m_again = false;
    Failure m_failure;
};
