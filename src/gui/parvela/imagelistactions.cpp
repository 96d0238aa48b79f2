// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/parvela/imagelistactions.h"

#include "core/library/imagelistmodel.h"
#include "core/util/fileutil.h"
#include "gui/parvela/hoverballoon.h"
#include "gui/parvela/listevents.h"

#include <QHeaderView>
#include <QLocale>
#include <QMouseEvent>
#include <QTreeView>

ImageListActions::ImageListActions(ImageListModel* model, QTreeView* view, QObject* parent)
    : QObject(parent), m_model(model), m_view(view), m_fileExists(&fileExists)
{
    view->viewport()->installEventFilter(this);
    view->viewport()->setMouseTracking(true);
    // The view does not sort by itself: the direction rule is ours.
    view->setSortingEnabled(false);
    view->header()->setSectionsClickable(true);
    connect(view->header(), &QHeaderView::sectionClicked, this, &ImageListActions::sortByColumn);
    followListFigures(
        m_model, view->viewport(), [this] { return m_texts.hoverText; },
        [this] { return hoverTitle(); });
}

void ImageListActions::setFileExists(std::function<bool(const QString&)> exists)
{
    m_fileExists = std::move(exists);
}

void ImageListActions::sortByColumn(int column)
{
    // The direction flips from the model's current order whatever column is clicked. Example:
    // ascending by name, then a click on another column sorts that column descending.
    const Qt::SortOrder order =
        m_model->sortOrder() == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    m_model->sort(column, order);
    if (m_view) {
        // Set after the header's own flip on the click, so the arrow shows our direction.
        m_view->header()->setSortIndicatorShown(true);
        m_view->header()->setSortIndicator(column, order);
        // The current entry is kept in view after the rows are reordered.
        if (m_view->currentIndex().isValid())
            m_view->scrollTo(m_view->currentIndex());
    }
}

void ImageListActions::applySelected()
{
    // m_busy is optional; when unset the list is never treated as busy.
    if (!m_view || (m_busy && m_busy()))
        return;
    const QModelIndex current = m_view->currentIndex();
    // The current row must also be selected, so a current row whose selection was cleared is not
    // applied.
    if (!current.isValid() ||
        !m_view->selectionModel()->isRowSelected(current.row(), current.parent()))
        return;
    const int row = current.row();
    // The applied row becomes the model's current row and is marked before the signal goes out.
    m_model->setCurrentRow(row);
    m_model->setMarked(row, true);
    Q_EMIT applyPicture(row);
}

QString ImageListActions::hoverTitle() const
{
    // Example: "Pictures (12)", with the number in the system locale.
    return m_texts.hoverTitle + QStringLiteral(" (") +
           QLocale::system().toString(m_model->entryCount()) + u')';
}

bool ImageListActions::eventFilter(QObject* watched, QEvent* event)
{
    if (!isListMouseEvent(event))
        return QObject::eventFilter(watched, event);
    if (!m_view || watched != m_view->viewport())
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(event);
        const QModelIndex hit = m_view->indexAt(me->position().toPoint());
        // A press on empty space changes nothing, the selection included.
        if (!hit.isValid())
            return true;
        // Whatever column was hit, the current index is set on the name column.
        m_view->setCurrentIndex(hit.siblingAtColumn(ImageListModel::NameColumn));
        if (me->button() != Qt::RightButton)
            return false; // the view goes on as usual (focus, drag)
        const QString path = m_model->path(hit.row());
        // A right press shows the picture only if its file exists, and is consumed either way.
        if (m_fileExists(path))
            Q_EMIT showPicture(path);
        return true;
    }
    case QEvent::MouseButtonDblClick: {
        // Only a double-click on an entry applies it; one on empty space
        // would otherwise apply whatever was selected before.
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton && m_view->indexAt(me->position().toPoint()).isValid())
            applySelected();
        // Every double-click is consumed, so the view's own double-click handling never runs.
        return true;
    }
    case QEvent::MouseMove:
    case QEvent::Enter:
        // Repeated calls on the same viewport only update the balloon's texts.
        showListBalloon(m_view->viewport(), m_texts.hoverText, hoverTitle());
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
