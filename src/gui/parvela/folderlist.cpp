// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/parvela/folderlist.h"

#include "core/lang/failuretext.h"
#include "core/library/folderlistmodel.h"
#include "core/library/picturefiles.h"
#include "core/settings/settingsmodel.h"
#include "gui/parvela/hoverballoon.h"
#include "gui/parvela/listevents.h"

#include <QFutureWatcher>
#include <QHeaderView>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QtConcurrent/QtConcurrentRun>
#include <QTreeView>

FolderListController::FolderListController(SettingsModel* settings, FolderListModel* model,
                                           QTreeView* view, UserDialogs* dialogs, QObject* parent)
    : QObject(parent), m_settings(settings), m_model(model), m_view(view), m_dialogs(dialogs)
{
    // The menu gets the view as its parent, so it is deleted along with the view.
    m_menu = new QMenu(view);
    m_menu->setObjectName(QStringLiteral("F_FOLDERS"));
    m_addAction =
        m_menu->addAction(QStringLiteral("&Aggiungi"), this, &FolderListController::addFolder);
    m_addAction->setObjectName(QStringLiteral("F_ADD"));
    m_removeAction = m_menu->addAction(QStringLiteral("&Elimina"), this,
                                       &FolderListController::removeSelectedFolder);
    m_removeAction->setObjectName(QStringLiteral("F_CUT"));
    // Remove stays off until a press lands on a row; eventFilter switches it on and off on every
    // press.
    m_removeAction->setEnabled(false);

    view->viewport()->installEventFilter(this);
    // Mouse tracking makes MouseMove arrive with no button held, which is what shows the hover
    // balloon as the pointer moves.
    view->viewport()->setMouseTracking(true);
    // A mark toggled in the model changes which folders are in use, so it is forwarded as a
    // rebuild request.
    connect(m_model, &FolderListModel::useMarkToggled, this,
            &FolderListController::rebuildRequested);
    // The lambdas read m_texts only when called, so texts supplied later through setTexts still
    // reach the balloon's title and text.
    followListFigures(
        m_model, view->viewport(), [this] { return m_texts.hoverText; },
        [this] { return hoverTitle(); });
}

QWidget* FolderListController::dialogOwner() const
{
    // m_view is a QPointer, so after the view is destroyed the dialogs get a null owner.
    return m_view ? m_view->window() : nullptr;
}

bool FolderListController::eventFilter(QObject* watched, QEvent* event)
{
    if (!isListMouseEvent(event))
        return QObject::eventFilter(watched, event);
    if (m_view && watched == m_view->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* me = static_cast<QMouseEvent*>(event);
            const QModelIndex hit = m_view->indexAt(me->position().toPoint());
            // Any press, left or right, records the row; a press on empty space gives -1 and so
            // disables Remove.
            m_selected = hit.isValid() ? hit.row() : -1;
            m_removeAction->setEnabled(m_selected >= 0);
            if (me->button() == Qt::RightButton) {
                // A right press on a row also makes it current, so the highlighted row is the one
                // Remove acts on.
                if (hit.isValid())
                    m_view->setCurrentIndex(hit);
                m_menu->popup(me->globalPosition().toPoint());
                // Consumed so the view does not handle the right press as well; the menu also
                // opens on empty space, with Remove disabled.
                return true;
            }
        } else if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) {
            // showListBalloon only updates the texts once this viewport already has the balloon,
            // so this can run on every move.
            showListBalloon(m_view->viewport(), m_texts.hoverText, hoverTitle());
        }
    }
    return QObject::eventFilter(watched, event);
}

QString FolderListController::hoverTitle() const
{
    const QLocale locale = QLocale::system();
    // Example: title "Folders", 2 marked of 1234 entries in an English locale gives "Folders
    // (2/1,234)".
    return m_texts.hoverTitle + QStringLiteral(" (") + locale.toString(m_model->markedCount()) +
           u'/' + locale.toString(m_model->entryCount()) + u')';
}

void FolderListController::addFolder()
{
    // While a count is running a second add is ignored without any message.
    if (m_counting)
        return;
    const QString path =
        m_dialogs->pickFolder(dialogOwner(), m_texts.addFolderPrompt, m_lastFolder);
    // An empty path means the picker was cancelled; nothing changes, not even the remembered
    // folder.
    if (path.isEmpty())
        return;
    // Remembered before counting, so the next picker starts here even if this folder is then
    // refused.
    m_lastFolder = path;
    m_counting = true;
    Q_EMIT countStarted();
    auto* watcher = new QFutureWatcher<qint64>(this);
    // The watcher's parent and the lambda's context are this controller, so the lambda runs in the
    // controller's thread. deleteLater defers deletion, so reading watcher->result() after it is
    // still valid.
    connect(watcher, &QFutureWatcher<qint64>::finished, this, [this, watcher, path] {
        watcher->deleteLater();
        // Cleared before finishAdding so that a dialog it opens does not hold the guard.
        m_counting = false;
        Q_EMIT countFinished();
        finishAdding(path, watcher->result());
    });
    // The path is captured by value, because the count runs on the thread pool while this method
    // has already returned.
    watcher->setFuture(QtConcurrent::run([path] { return countMatchingFiles(path); }));
}

void FolderListController::finishAdding(const QString& path, qint64 count)
{
    // Linux paths are case-sensitive: only the same path is the same folder.
    QList<FolderEntry> folders = m_settings->folders();
    // Paths are compared exactly, and the first equal entry is the one updated.
    int found = -1;
    for (int i = 0; i < folders.size(); ++i) {
        if (folders[i].path == path) {
            found = i;
            break;
        }
    }
    if (count > 0) {
        if (found < 0) {
            // A new folder is appended unticked; a folder already listed keeps its tick and only
            // has its count replaced.
            folders.append({path, false, QString()});
            found = int(folders.size()) - 1;
        }
        // The count is stored as locale text, for example 1234 becomes "1,234" in an English
        // locale.
        folders[found].imageCount = QLocale::system().toString(count);
        m_settings->setFolders(folders);
    } else if (const Failure unreadable = folderReadFailure(path); unreadable.failed()) {
        // Nothing was counted because nothing could be read: that is what
        // the user needs to hear, with the system's reason.
        m_dialogs->tell(dialogOwner(), QMessageBox::Warning, QStringLiteral("Parvela"),
                        failureText(unreadable, m_texts.language));
    } else {
        m_dialogs->tell(dialogOwner(), QMessageBox::Information, m_texts.noImagesTitle,
                        path + QStringLiteral("\n\n") + m_texts.noImagesText);
    }
    // Both signals are sent in every outcome, including a refused folder.
    Q_EMIT folderAdded(path, count);
    Q_EMIT rebuildRequested();
    // A list whose columns keep sizes of their own follows them.
    if (m_view && m_view->header()->stretchSectionCount() == 0)
        m_view->header()->resizeSections(QHeaderView::ResizeToContents);
}

void FolderListController::removeSelectedFolder()
{
    removeFolder(m_selected);
}

void FolderListController::removeFolder(int row)
{
    // A negative row returns before any question is asked; answering No also leaves everything as
    // it was.
    if (row < 0 || !m_dialogs->ask(dialogOwner(), QMessageBox::Question, m_texts.removeTitle,
                                   m_texts.removeQuestion, UserDialogs::Buttons::YesNo))
        return;
    QList<FolderEntry> folders = m_settings->folders();
    // A row past the end of the stored list removes nothing, but the selection is still cleared
    // and a rebuild still requested.
    if (row < folders.size()) {
        folders.removeAt(row);
        m_settings->setFolders(folders);
    }
    // Rows after the removed one have shifted, so the recorded row no longer names the same entry.
    m_selected = -1;
    m_removeAction->setEnabled(false);
    Q_EMIT rebuildRequested();
}
