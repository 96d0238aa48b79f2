// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/parvela/netlistactions.h"

#include "core/packs/netlists.h"
#include "gui/parvela/hoverballoon.h"
#include "gui/parvela/listevents.h"

#include <QAction>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QTreeView>

NetListActions::NetListActions(NetPackListModel* packs, QTreeView* packView,
                               NetImageListModel* pictures, QTreeView* pictureView,
                               std::function<QString(int)> sheetAddress, QObject* parent)
    : QObject(parent), m_packs(packs), m_packView(packView), m_pictures(pictures),
      m_pictureView(pictureView), m_sheetAddress(std::move(sheetAddress))
{
    for (QTreeView* view : {packView, pictureView}) {
        view->viewport()->installEventFilter(this);
        view->viewport()->setMouseTracking(true);
    }
    m_menu = new QMenu(pictureView->window());
    m_menu->setObjectName(QStringLiteral("F_NET"));
    m_menu->setTitle(QStringLiteral("POP_Liste"));
    QAction* previewAction = m_menu->addAction(QStringLiteral("&Anteprima..."));
    previewAction->setObjectName(QStringLiteral("N_PRV"));
    connect(previewAction, &QAction::triggered, this, &NetListActions::preview);
    connect(this, &NetListActions::menuRequested, m_menu, [this](QPoint at) { m_menu->popup(at); });
    connect(m_pictures, &NetImageListModel::currentRowChanged, this,
            &NetListActions::followCurrent);
    followCurrent(m_pictures->currentRow());
    followListFigures(
        m_packs, packView->viewport(), [this] { return m_texts.packsText; },
        [this] { return packsHoverTitle(); });
    followListFigures(
        m_pictures, pictureView->viewport(), [this] { return m_texts.picturesText; },
        [this] { return picturesHoverTitle(); });
}

void NetListActions::followCurrent(int row)
{
    // The list shows the picture net changes go on from as its selection.
    if (!m_pictureView || row < 0)
        return;
    const QModelIndex index = m_pictures->index(row, NetImageListModel::AddressColumn);
    if (m_pictureView->currentIndex() != index)
        m_pictureView->setCurrentIndex(index);
    m_pictureView->scrollTo(index);
}

QString NetListActions::packsHoverTitle() const
{
    const QLocale locale = QLocale::system();
    return m_texts.packsTitle + QStringLiteral(" (") + locale.toString(m_packs->markedCount()) +
           u'/' + locale.toString(m_packs->entryCount()) + u')';
}

QString NetListActions::picturesHoverTitle() const
{
    return m_texts.picturesTitle + QStringLiteral(" (") +
           QLocale::system().toString(m_pictures->entryCount()) + u')';
}

void NetListActions::applyPicture(int row)
{
    if (row >= 0 && row < m_pictures->entryCount())
        Q_EMIT applyNetPicture(row);
}

void NetListActions::preview()
{
    const Preview request = m_preview;
    if (request.address.isEmpty() || request.kind == PreviewKind::None)
        return;
    Q_EMIT previewRequested(request.address, request.kind);
}

bool NetListActions::press(QTreeView* view, const QMouseEvent* mouse)
{
    const bool packs = view == m_packView;
    (packs ? m_packPressed : m_picturePressed) = -1;
    m_preview = {};
    const QModelIndex hit = view->indexAt(mouse->position().toPoint());
    if (!hit.isValid())
        return true; // a press below the last row changes nothing else
    const int row = hit.row();
    (packs ? m_packPressed : m_picturePressed) = row;
    if (packs)
        view->setCurrentIndex(hit.siblingAtColumn(NetPackListModel::FileColumn));
    else
        m_pictures->setCurrentRow(row);
    if (mouse->button() != Qt::RightButton)
        return false; // the view goes on as usual: focus, the check box

    if (packs) {
        const QString sheet = m_sheetAddress ? m_sheetAddress(row) : QString();
        if (sheet.isEmpty())
            return true;
        m_preview = {sheet, PreviewKind::PackSheet};
    } else {
        m_preview = {m_pictures->picture(row).address, PreviewKind::Picture};
    }
    Q_EMIT menuRequested(mouse->globalPosition().toPoint());
    return true;
}

void NetListActions::updateHover(QTreeView* view)
{
    const bool packs = view == m_packView;
    const QString title = packs ? packsHoverTitle() : picturesHoverTitle();
    const QString text = packs ? m_texts.packsText : m_texts.picturesText;
    showListBalloon(view->viewport(), text, title);
}

bool NetListActions::eventFilter(QObject* watched, QEvent* event)
{
    if (!isListMouseEvent(event))
        return QObject::eventFilter(watched, event);
    QTreeView* view = nullptr;
    if (m_packView && watched == m_packView->viewport())
        view = m_packView;
    else if (m_pictureView && watched == m_pictureView->viewport())
        view = m_pictureView;
    if (!view)
        return QObject::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::MouseButtonPress:
        return press(view, static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonDblClick:
        if (view == m_pictureView) {
            // Only when the last press was on a row; the press before the
            // double-click has already made it current.
            auto* me = static_cast<QMouseEvent*>(event);
            if (me->button() == Qt::LeftButton && m_picturePressed >= 0)
                applyPicture(m_picturePressed);
            return true;
        }
        break; // the pack list: a double-click on the check box toggles it as usual
    case QEvent::MouseMove:
    case QEvent::Enter:
        updateHover(view);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
