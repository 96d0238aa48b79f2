// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/parvela/settingswindow.h"

#include <algorithm>
#include <type_traits>

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

#include "core/library/folderlistmodel.h"
#include "core/library/imagelistmodel.h"
#include "core/library/markedlist.h"
#include "core/packs/netlists.h"
#include "core/wallpaper/fonts.h"
#include "gui/common/twips.h"
#include "gui/parvela/busyindicator.h"
#include "gui/parvela/folderlist.h"
#include "gui/parvela/hoverballoon.h"
#include "gui/parvela/imagelistactions.h"
#include "gui/parvela/netlistactions.h"
#include "gui/parvela/pictureviewer.h"
#include "gui/parvela/previewloader.h"
#include "gui/parvela/statusbar.h"

namespace {

// The window's design, in twips.
namespace design {
constexpr double Width = 7932;
constexpr double Height = 6492;
constexpr double Margin = 72;
constexpr double ButtonGap = 36;
constexpr double FrameWidth = 1704;
constexpr double FrameHeight[4] = {1560, 1524, 1236, 1524};
constexpr double ButtonHeight = 384;
// The two lists of a tab frame, relative to the frame; the upper list keeps
// its height, the lower one takes what is left.
constexpr double ListLeft = 72;
constexpr double UpperListTop = 312;
constexpr double UpperListHeight = 1560;
constexpr double LowerListTop = UpperListTop + UpperListHeight + 72;
// The local page has a row under its folder list: the add and remove
// buttons and the hint line beside them (two lines of text high); its lower
// list starts below that row.
constexpr double FolderRowTop = UpperListTop + UpperListHeight + 36;
constexpr double FolderRowHeight = 456;
constexpr double FolderButtonHeight = 360;
constexpr double FolderButtonMinWidth = 1000;
constexpr double LocalLowerListTop = FolderRowTop + FolderRowHeight + 36;
// Bottom of the frame column, with the margin below it.
constexpr double ColumnBottom = Margin + FrameHeight[0] + Margin + FrameHeight[1] + Margin +
                                FrameHeight[2] + Margin + FrameHeight[3] + Margin;
} // namespace design

constexpr int MinutesItems = 60;
constexpr int MonthsItems = 12;

// Tahoma 9 pt, which the window was laid out for; its stand-ins keep the
// captions inside the fixed-size frames.
QFont windowFont()
{
    return designedFont(TahomaFace, 9);
}

QRect twipsRect(const QWidget* w, double left, double top, double width, double height)
{
    return QRect(twips::toPixelsX(w, left), twips::toPixelsY(w, top), twips::toPixelsX(w, width),
                 twips::toPixelsY(w, height));
}

// A borderless panel inside a frame, holding its controls top to bottom.
QWidget* makePanel(QGroupBox* frame, const char* name, const QFont& font)
{
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 1);
    auto* panel = new QWidget(frame);
    panel->setObjectName(QLatin1String(name));
    // The frame's caption is bold; the controls are not.
    panel->setFont(font);
    frameLayout->addWidget(panel);
    return panel;
}

QVBoxLayout* panelLayout(QWidget* panel)
{
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// A "label ... [combo]" row: the caption on the left, the box on the right.
QHBoxLayout* labelledRow(QWidget* panel, QLabel* label, QComboBox* combo)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(label);
    row->addStretch(1);
    combo->setFixedWidth(twips::toPixelsX(panel, 780));
    row->addWidget(combo);
    return row;
}

// Two screens side by side, each on its foot, in the text colour.
QIcon twoScreensIcon(const QWidget* owner)
{
    constexpr int Width = 40;
    constexpr int Height = 24;
    QPixmap pixmap(Width, Height);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    const QColor ink = owner->palette().color(QPalette::WindowText);
    painter.setPen(QPen(ink, 2));
    for (int left : {1, 22}) {
        painter.drawRect(left, 1, 16, 14);
        painter.drawLine(left + 8, 16, left + 8, 20);
        painter.drawLine(left + 4, 21, left + 12, 21);
    }
    return QIcon(pixmap);
}

QComboBox* numberCombo(QWidget* parent, const char* name, int count)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    for (int i = 1; i <= count; ++i)
        combo->addItem(QString::number(i));
    combo->setMaxVisibleItems(12);
    combo->setMinimumContentsLength(2);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return combo;
}

// A list view of the window. Hidden columns are those of width 0 in the
// design; right-aligned ones hold counts and sizes.
QTreeView* makeList(QWidget* parent, const char* name, const QStringList& headers,
                    const QList<int>& hidden, const QList<int>& rightAligned, bool sortableHeader)
{
    auto* view = new QTreeView(parent);
    view->setObjectName(QLatin1String(name));
    auto* model = new QStandardItemModel(0, int(headers.size()), view);
    for (int c = 0; c < headers.size(); ++c) {
        model->setHeaderData(c, Qt::Horizontal, headers.at(c));
        const Qt::Alignment align = rightAligned.contains(c) ? Qt::AlignRight | Qt::AlignVCenter
                                                             : Qt::AlignLeft | Qt::AlignVCenter;
        model->setHeaderData(c, Qt::Horizontal, QVariant::fromValue(align), Qt::TextAlignmentRole);
    }
    view->setModel(model);
    for (int c = 0; c < headers.size(); ++c)
        view->setColumnHidden(c, hidden.contains(c));
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true);
    view->setAllColumnsShowFocus(true);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setAlternatingRowColors(true);
    view->header()->setStretchLastSection(false);
    view->header()->setSectionsClickable(sortableHeader);
    view->header()->setHighlightSections(false);
    return view;
}

// The text the interval box shows for the model's value: the chosen item, or
// with none chosen the interval that applies then.
QString minutesText(const SettingsModel* m)
{
    return QString::number(m->minutesIndex() >= 0 ? m->minutesIndex() + 1 : m->changeMinutes());
}

// fitColumns's rule: every shown column fits the larger of its contents and
// its header; hidden columns stay hidden. A list whose columns keep sizes of
// their own (the folder list) is left to them.
void fitColumns(QTreeView* view)
{
    if (view->header()->stretchSectionCount() == 0)
        view->header()->resizeSections(QHeaderView::ResizeToContents);
}

// The folder list: a long path is shortened in its middle rather than
// pushing the picture count out of sight behind a scroll bar.
void keepFolderCountInView(QTreeView* view)
{
    view->setTextElideMode(Qt::ElideMiddle);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QHeaderView* header = view->header();
    header->setSectionResizeMode(FolderListModel::UseColumn, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(FolderListModel::FolderColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(FolderListModel::CountColumn, QHeaderView::ResizeToContents);
}

} // namespace

namespace {

// A list takes its model; the design's hidden columns stay hidden under it.
void showModel(QTreeView* view, QAbstractItemModel* model)
{
    QList<bool> hidden;
    for (int c = 0; c < view->model()->columnCount(); ++c)
        hidden.append(view->isColumnHidden(c));
    QAbstractItemModel* old = view->model();
    view->setModel(model);
    for (int c = 0; c < hidden.size(); ++c)
        view->setColumnHidden(c, hidden[c]);
    if (old && old->parent() == view)
        old->deleteLater();
}

} // namespace

void SettingsWindow::attachLocalLists(FolderListModel* folders, ImageListModel* images)
{
    Q_ASSERT(!m_folderList && !m_imageActions);
    showModel(m_folderView, folders);
    keepFolderCountInView(m_folderView);
    showModel(m_localPictureView, images);
    m_folderList = new FolderListController(m_model, folders, m_folderView, m_dialogs, this);
    connect(m_addFolderButton, &QPushButton::clicked, m_folderList,
            &FolderListController::addFolder);
    connect(m_removeFolderButton, &QPushButton::clicked, this, [this] {
        const QModelIndex current = m_folderView->currentIndex();
        if (current.isValid())
            m_folderList->removeFolder(current.row());
    });
    // Whatever removes or replaces the entries, the button follows the selection.
    auto followSelection = [this] {
        m_removeFolderButton->setEnabled(m_folderView->currentIndex().isValid());
    };
    connect(m_folderView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            followSelection);
    connect(folders, &QAbstractItemModel::modelReset, this, followSelection);
    connect(folders, &QAbstractItemModel::rowsRemoved, this, followSelection);
    followSelection();
    connect(m_folderList, &FolderListController::folderAdded, this, &SettingsWindow::onFolderAdded);
    m_imageActions = new ImageListActions(images, m_localPictureView, this);
    connect(m_imageActions, &ImageListActions::showPicture, this, &SettingsWindow::showInViewer);
    fitLocalLists();
}

void SettingsWindow::showInViewer(const QString& path)
{
    showPictureViewer(
        this, path, [this](const QImage& picture) { Q_EMIT favouriteRequested(picture); },
        m_dialogs);
}

void SettingsWindow::attachNetLists(NetPackListModel* packs, NetImageListModel* pictures,
                                    std::function<QString(int)> sheetAddress)
{
    Q_ASSERT(!m_netActions);
    showModel(m_packView, packs);
    showModel(m_netPictureView, pictures);
    m_netActions = new NetListActions(packs, m_packView, pictures, m_netPictureView,
                                      std::move(sheetAddress), this);
    // Both lists fit their columns whenever their entries change.
    for (QAbstractItemModel* model :
         {static_cast<QAbstractItemModel*>(packs), static_cast<QAbstractItemModel*>(pictures)})
        connect(model, &QAbstractItemModel::modelReset, this, &SettingsWindow::fitNetLists);
    fitNetLists();
}

void SettingsWindow::fitNetLists()
{
    fitColumns(m_packView);
    fitColumns(m_netPictureView);
}

QPoint SettingsWindow::promptCorner() const
{
    return frameGeometry().topLeft() +
           QPoint(twips::toPixelsX(this, 144), twips::toPixelsY(this, 144));
}

void SettingsWindow::showListsBusy(bool busy)
{
    if (busy == m_listsBusy)
        return;
    m_listsBusy = busy;
    if (busy) {
        m_folderView->hide();
        m_localPictureView->hide();
        m_statusBar->beginBusy();
        return;
    }
    m_statusBar->endBusy();
    m_localPictureView->show();
    m_folderView->show();
    fitLocalLists();
}

void SettingsWindow::selectPicture(int row)
{
    const QModelIndex chosen = m_localPictureView->model()->index(row, ImageListModel::NameColumn);
    m_localPictureView->setCurrentIndex(chosen);
    m_localPictureView->scrollTo(chosen);
}

void SettingsWindow::setFailureText(const QString& text)
{
    const int before = m_statusBar->height();
    m_statusBar->setFailureText(text);
    const int grown = m_statusBar->height() - before;
    // The controls keep their room: the window takes the row on.
    if (grown != 0 && !isMaximized() && !isFullScreen())
        resize(width(), height() + grown);
}

QString SettingsWindow::failureText() const
{
    return m_statusBar->failureText();
}

void SettingsWindow::setStatusText(const QString& text)
{
    m_statusBar->setPanelText(text);
}

void SettingsWindow::showDownloadBusy(bool busy)
{
    if (busy == m_downloadBusy)
        return;
    m_downloadBusy = busy;
    if (busy)
        m_statusBar->beginBusy();
    else
        m_statusBar->endBusy();
}

void SettingsWindow::placeBusyIndicator()
{
    m_statusBar->placeIndicator();
}

void SettingsWindow::setClock(const Clock* clock)
{
    m_statusBar->setClock(clock);
}

void SettingsWindow::closeViewers()
{
    for (PictureViewer* viewer : findChildren<PictureViewer*>())
        viewer->close();
    for (PreviewLoader* loader : findChildren<PreviewLoader*>())
        loader->close();
}

void SettingsWindow::fitLocalLists()
{
    fitColumns(m_folderView);
    fitColumns(m_localPictureView);
}

SettingsWindow::SettingsWindow(SettingsModel* model, UserDialogs* dialogs, QWidget* parent)
    : QMainWindow(parent), m_model(model), m_dialogs(dialogs)
{
    Q_ASSERT(m_model);
    setObjectName(QStringLiteral("icnTRAY"));
    setWindowTitle(m_title);
    setFont(windowFont());

    m_background = new QWidget(this);
    m_background->setObjectName(QStringLiteral("background"));
    m_background->setMouseTracking(true);
    setCentralWidget(m_background);

    m_statusBar = new MainStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("sBAR"));
    m_statusBar->setMouseTracking(true);
    setStatusBar(m_statusBar);

    buildFrames(m_background);
    buildTabs(m_background);
    buildFolderButtons();
    buildButtons(m_background);
    buildHiddenHelpers(m_background);

    // The controls with hover help watch the pointer even with no button held.
    m_hoverControls = {m_layoutButtons[0],     m_layoutButtons[1],   m_layoutButtons[2],
                       m_layoutButtons[3],     m_sourceButtons[0],   m_sourceButtons[1],
                       m_keepDownloadsCheck,   m_saveDownloadButton, m_autoCheck,
                       m_randomCheck,          m_calendarCheck,      m_changeOnStartCheck,
                       m_quitAfterChangeCheck, m_changeButton,       m_saveButton,
                       m_webPageButton};
    for (QWidget* control : std::as_const(m_hoverControls))
        control->setMouseTracking(true);

    // The layout alone decides where things go; no minimum size is enforced.
    layout()->setSizeConstraint(QLayout::SetNoConstraint);

    connectControls();
    refreshAll();

    // At the design height the frame column would reach a few twips under
    // the status bar; a little more keeps its last frame clear of it.
    const int height =
        std::max(twips::toPixelsY(this, design::Height),
                 twips::toPixelsY(this, design::ColumnBottom) + m_statusBar->height());
    resize(twips::toPixelsX(this, design::Width), height);

    // Keys and pointer reach the window before its controls.
    qApp->installEventFilter(this);
}

SettingsWindow::~SettingsWindow()
{
    if (qApp)
        qApp->removeEventFilter(this);
    // The controls outlive this part of the window: one losing focus as they
    // are destroyed (the minutes box's editingFinished) must not call back.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
}

void SettingsWindow::buildFrames(QWidget* background)
{
    // Explicitly not bold, or the controls would inherit the caption's weight.
    QFont plain = font();
    plain.setBold(false);
    QFont bold = plain;
    bold.setBold(true);

    static const char* const captions[4] = {"origine", "disposizione", "sequenza", "immagine"};
    for (int i = 0; i < 4; ++i) {
        m_frames[i] = new QGroupBox(QString::fromUtf8(captions[i]), background);
        m_frames[i]->setObjectName(QStringLiteral("lblTIT(%1)").arg(i));
        m_frames[i]->setFont(bold);
    }

    // Source: local folders or internet lists, and the download keeping.
    m_sourcePanel = makePanel(m_frames[0], "Picture2", plain);
    {
        auto* layout = panelLayout(m_sourcePanel);
        m_sourceGroup = new QButtonGroup(this);
        static const char* const texts[2] = {"cartelle locali", "liste internet"};
        for (int i = 0; i < 2; ++i) {
            m_sourceButtons[i] = new QRadioButton(QString::fromUtf8(texts[i]), m_sourcePanel);
            m_sourceButtons[i]->setObjectName(QStringLiteral("chkNET(%1)").arg(i));
            m_sourceGroup->addButton(m_sourceButtons[i], i);
            layout->addWidget(m_sourceButtons[i], 0, Qt::AlignLeft);
        }
        m_keepDownloadsCheck = new QCheckBox(QStringLiteral("salva"), m_sourcePanel);
        m_keepDownloadsCheck->setObjectName(QStringLiteral("chkSAVE"));
        layout->addWidget(m_keepDownloadsCheck, 0, Qt::AlignLeft);
        m_saveDownloadButton = new QPushButton(QStringLiteral("salva"), m_sourcePanel);
        m_saveDownloadButton->setObjectName(QStringLiteral("cmdSAVENET"));
        layout->addWidget(m_saveDownloadButton);
        layout->addStretch(1);
    }

    // Desktop layout: centre, tile, fit, zoom; the dual-screen switch sits
    // beside "affianca".
    m_layoutPanel = makePanel(m_frames[1], "Picture1", plain);
    {
        auto* grid = new QGridLayout(m_layoutPanel);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(4);
        grid->setVerticalSpacing(0);
        m_layoutGroup = new QButtonGroup(this);
        static const char* const texts[5] = {"centra", "affianca", "adatta", "zoom", "ripristina"};
        for (int i = 0; i < 5; ++i) {
            m_layoutButtons[i] = new QRadioButton(QString::fromUtf8(texts[i]), m_layoutPanel);
            m_layoutButtons[i]->setObjectName(QStringLiteral("Option1(%1)").arg(i));
            m_layoutGroup->addButton(m_layoutButtons[i], i);
            if (i < 4)
                grid->addWidget(m_layoutButtons[i], i, 0, Qt::AlignLeft);
        }
        // Selected when the stored layout is none of the four.
        m_layoutButtons[4]->hide();
        m_dualScreenCheck = new QCheckBox(m_layoutPanel);
        m_dualScreenCheck->setObjectName(QStringLiteral("chkDUAL"));
        // Beside "affianca" there is room for the box alone in every
        // language, not for a word: two small screens above it say what it
        // does, and its words (from the language file) are what the pointer
        // and a screen reader get.
        m_dualScreenPicture = new QLabel(m_layoutPanel);
        m_dualScreenPicture->setObjectName(QStringLiteral("lblDUAL"));
        m_dualScreenPicture->setPixmap(twoScreensIcon(m_dualScreenPicture)
                                           .pixmap(twips::toPixelsX(m_dualScreenPicture, 300),
                                                   twips::toPixelsY(m_dualScreenPicture, 180)));
        setDualScreenText(QStringLiteral("estendi su due schermi"));
        grid->addWidget(m_dualScreenPicture, 0, 1, Qt::AlignHCenter | Qt::AlignBottom);
        grid->addWidget(m_dualScreenCheck, 1, 1, Qt::AlignHCenter);
        grid->setColumnStretch(0, 1);
        grid->setRowStretch(4, 1);
    }

    // Sequence: automatic changes, their interval, random order.
    m_sequencePanel = makePanel(m_frames[2], "Picture4", plain);
    {
        auto* layout = panelLayout(m_sequencePanel);
        m_autoCheck = new QCheckBox(QStringLiteral("auto"), m_sequencePanel);
        m_autoCheck->setObjectName(QStringLiteral("chkAUTO"));
        m_intervalLabel = new QLabel(QStringLiteral("ogni (m):"), m_sequencePanel);
        m_intervalLabel->setObjectName(QStringLiteral("lblAUTO2"));
        m_intervalCombo = numberCombo(m_sequencePanel, "cmbMINUTI", MinutesItems);
        m_intervalCombo->setEditable(true);
        m_intervalCombo->setInsertPolicy(QComboBox::NoInsert);
        m_intervalLabel->setBuddy(m_intervalCombo);
        m_randomCheck = new QCheckBox(QStringLiteral("casuale"), m_sequencePanel);
        m_randomCheck->setObjectName(QStringLiteral("chkRANDOM"));
        layout->addWidget(m_autoCheck, 0, Qt::AlignLeft);
        layout->addLayout(labelledRow(m_sequencePanel, m_intervalLabel, m_intervalCombo));
        layout->addWidget(m_randomCheck, 0, Qt::AlignLeft);
        layout->addStretch(1);
    }

    // Picture: calendar months, change at start, change and quit.
    m_picturePanel = makePanel(m_frames[3], "Picture5", plain);
    {
        auto* layout = panelLayout(m_picturePanel);
        m_calendarCheck = new QCheckBox(QStringLiteral("calendario"), m_picturePanel);
        m_calendarCheck->setObjectName(QStringLiteral("chkCALE"));
        m_monthsLabel = new QLabel(QStringLiteral("mesi:"), m_picturePanel);
        m_monthsLabel->setObjectName(QStringLiteral("lblMESI"));
        m_monthsCombo = numberCombo(m_picturePanel, "cmbMESI", MonthsItems);
        m_monthsLabel->setBuddy(m_monthsCombo);
        m_changeOnStartCheck = new QCheckBox(QStringLiteral("cambia all'avvio"), m_picturePanel);
        m_changeOnStartCheck->setObjectName(QStringLiteral("chkSTART"));
        m_quitAfterChangeCheck = new QCheckBox(QStringLiteral("cambia ed esci"), m_picturePanel);
        m_quitAfterChangeCheck->setObjectName(QStringLiteral("chkQUIT"));
        layout->addWidget(m_calendarCheck, 0, Qt::AlignLeft);
        layout->addLayout(labelledRow(m_picturePanel, m_monthsLabel, m_monthsCombo));
        layout->addWidget(m_changeOnStartCheck, 0, Qt::AlignLeft);
        layout->addWidget(m_quitAfterChangeCheck, 0, Qt::AlignLeft);
        layout->addStretch(1);
    }
}

void SettingsWindow::buildTabs(QWidget* background)
{
    QFont bold = font();
    bold.setBold(true);
    static const char* const captions[2] = {"cartelle locali", "liste su internet"};
    for (int i = 0; i < 2; ++i) {
        m_tabFrames[i] = new QGroupBox(QString::fromUtf8(captions[i]), background);
        m_tabFrames[i]->setObjectName(QStringLiteral("picTAB(%1)").arg(i));
        m_tabFrames[i]->setFont(bold);
        m_tabFrames[i]->setMouseTracking(true);
    }

    const QString none;
    const QString useHeader = QStringLiteral("usa");
    const QString picturesHeader = QStringLiteral("immagini");
    const QString pictureHeader = QStringLiteral("immagine");
    m_folderView =
        makeList(m_tabFrames[0], "lvwELE",
                 {useHeader, QStringLiteral("cartella"), picturesHeader, none}, {3}, {2}, false);
    m_localPictureView =
        makeList(m_tabFrames[0], "lvwIMGl", {none, pictureHeader, none}, {0, 2}, {}, true);
    m_packView =
        makeList(m_tabFrames[1], "lvwARC",
                 {useHeader, QStringLiteral("archivi"), picturesHeader, QStringLiteral("dummy")},
                 {3}, {2}, false);
    m_netPictureView =
        makeList(m_tabFrames[1], "lvwIMG",
                 {none, pictureHeader, QStringLiteral("dimensioni"), none}, {0, 3}, {2}, false);
    QFont plain = font();
    plain.setBold(false);
    for (QTreeView* view : {m_folderView, m_localPictureView, m_packView, m_netPictureView})
        view->setFont(plain);

    // Placed once at their design rectangles; the layout only widens them and
    // gives the lower list the remaining height.
    const double width = design::Width - (design::FrameWidth + 216) - 144;
    for (QTreeView* upper : {m_folderView, m_packView})
        upper->setGeometry(twipsRect(this, design::ListLeft, design::UpperListTop, width,
                                     design::UpperListHeight));
    for (QTreeView* lower : {m_localPictureView, m_netPictureView})
        lower->setGeometry(twipsRect(this, design::ListLeft, design::LowerListTop, width, 2400));
}

void SettingsWindow::buildFolderButtons()
{
    // The list's right-click menu does the same, but only a balloon tells of
    // it: a new user needs a way in sight.
    QWidget* page = m_tabFrames[0];
    QFont plain = font();
    plain.setBold(false);
    m_addFolderButton = new QPushButton(QStringLiteral("aggiungi..."), page);
    m_addFolderButton->setObjectName(QStringLiteral("cmdADDFOLDER"));
    m_removeFolderButton = new QPushButton(QStringLiteral("elimina"), page);
    m_removeFolderButton->setObjectName(QStringLiteral("cmdCUTFOLDER"));
    m_removeFolderButton->setEnabled(false);
    for (QPushButton* button : {m_addFolderButton, m_removeFolderButton}) {
        button->setFont(plain);
        button->setAutoDefault(false);
    }
    m_folderHintLabel = new QLabel(page);
    m_folderHintLabel->setObjectName(QStringLiteral("lblFOLDERhint"));
    m_folderHintLabel->setFont(plain);
    m_folderHintLabel->setWordWrap(true);
    m_folderHintLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(m_model, &SettingsModel::changed, this, [this](SettingsModel::Field field) {
        if (field == SettingsModel::Field::Folders)
            onFoldersChanged();
    });
}

void SettingsWindow::showFolderHint(FolderHint hint)
{
    m_folderHint = hint;
    refreshFolderHint();
    // Panel 1 says it at that moment too; the scheduler writes over it later,
    // the line beside the buttons keeps it.
    if (hint != FolderHint::None)
        setStatusText(m_folderHintLabel->text());
}

void SettingsWindow::refreshFolderHint()
{
    switch (m_folderHint) {
    case FolderHint::None:
        m_folderHintLabel->clear();
        break;
    case FolderHint::AddFolder:
        m_folderHintLabel->setText(m_folderHintTexts.addFolder);
        break;
    case FolderHint::TickNewFolder:
        m_folderHintLabel->setText(m_folderHintTexts.tickNewFolder);
        break;
    }
}

void SettingsWindow::onFolderAdded(const QString& path, qint64 count)
{
    if (count <= 0)
        return; // refused with a message of its own
    for (const FolderEntry& folder : m_model->folders()) {
        if (folder.path == path && !folder.checked) {
            m_tickFolderPath = path;
            showFolderHint(FolderHint::TickNewFolder);
            return;
        }
    }
}

void SettingsWindow::onFoldersChanged()
{
    // The tick hint holds while its folder is listed and unticked.
    if (m_folderHint != FolderHint::TickNewFolder)
        return;
    for (const FolderEntry& folder : m_model->folders()) {
        if (folder.path == m_tickFolderPath && !folder.checked)
            return;
    }
    m_tickFolderPath.clear();
    showFolderHint(FolderHint::None);
}

void SettingsWindow::buildButtons(QWidget* background)
{
    m_changeButton = new QPushButton(QStringLiteral("cambia desktop"), background);
    m_changeButton->setObjectName(QStringLiteral("cmdCHANGE"));
    m_saveButton = new QPushButton(QStringLiteral("salva impostazioni"), background);
    m_saveButton->setObjectName(QStringLiteral("cmdSAVE"));
    m_webPageButton = new QPushButton(QStringLiteral("pagina web"), background);
    m_webPageButton->setObjectName(QStringLiteral("cmdNET"));
    for (QPushButton* button : {m_changeButton, m_saveButton, m_webPageButton})
        button->setAutoDefault(false);
}

void SettingsWindow::buildHiddenHelpers(QWidget* background)
{
    // Their values matter to the composer; the window never shows them.
    m_fileNameCheck = new QCheckBox(QStringLiteral("nome file"), background);
    m_fileNameCheck->setObjectName(QStringLiteral("chkNAME"));
    m_fileNameCheck->hide();
    m_cornerLabel = new QLabel(QStringLiteral("posizione:"), background);
    m_cornerLabel->setObjectName(QStringLiteral("lblNAME"));
    m_cornerLabel->hide();
    m_balloonSink = new QWidget(background);
    m_balloonSink->setObjectName(QStringLiteral("dummyPIC"));
    m_balloonSink->hide();
    m_cornerPanel = new QWidget(background);
    m_cornerPanel->setObjectName(QStringLiteral("picNOME"));
    m_cornerPanel->hide();
    m_cornerGroup = new QButtonGroup(this);
    for (int i = 0; i < 4; ++i) {
        m_cornerButtons[i] = new QRadioButton(m_cornerPanel);
        m_cornerButtons[i]->setObjectName(QStringLiteral("optNOME(%1)").arg(i));
        m_cornerGroup->addButton(m_cornerButtons[i], i);
    }
}

void SettingsWindow::connectControls()
{
    SettingsModel* const m = m_model;
    connect(m, &SettingsModel::changed, this, &SettingsWindow::refreshField);
    connect(m, &SettingsModel::unsavedChangesChanged, this, &SettingsWindow::refreshUnsaved);

    connect(m_autoCheck, &QCheckBox::toggled, m, &SettingsModel::setAutoEnabled);
    connect(m_randomCheck, &QCheckBox::toggled, m, &SettingsModel::setRandom);
    connect(m_keepDownloadsCheck, &QCheckBox::toggled, m, &SettingsModel::setSaveFromTheNet);
    connect(m_changeOnStartCheck, &QCheckBox::toggled, m, &SettingsModel::setChangeOnRun);
    connect(m_quitAfterChangeCheck, &QCheckBox::toggled, m, &SettingsModel::setCloseOnChange);
    connect(m_dualScreenCheck, &QCheckBox::toggled, m, &SettingsModel::setDualScreen);
    connect(m_calendarCheck, &QCheckBox::toggled, m, &SettingsModel::setCalendarInsert);
    connect(m_fileNameCheck, &QCheckBox::toggled, m, &SettingsModel::setSaveName);

    connect(m_sourceGroup, &QButtonGroup::idToggled, this, [m](int id, bool on) {
        if (on)
            m->setFromTheNet(id == 1);
    });
    connect(m_layoutGroup, &QButtonGroup::idToggled, this, [m](int id, bool on) {
        if (on && id < 4)
            m->setDesktopMode(id);
    });
    connect(m_cornerGroup, &QButtonGroup::idToggled, this, [m](int id, bool on) {
        if (on)
            m->setCaptionPosition(id);
    });

    connect(m_monthsCombo, &QComboBox::currentIndexChanged, this, [m](int index) {
        if (index >= 0)
            m->setMonthsIndex(index);
    });
    connect(m_intervalCombo, &QComboBox::activated, this, [this](int index) {
        m_model->setMinutesIndex(index);
        refreshMinutes();
        Q_EMIT intervalChosen();
    });
    connect(m_intervalCombo->lineEdit(), &QLineEdit::editingFinished, this,
            &SettingsWindow::commitTypedMinutes);

    connect(m_changeButton, &QPushButton::clicked, this, &SettingsWindow::changeNowRequested);
    connect(m_saveButton, &QPushButton::clicked, this, &SettingsWindow::saveRequested);
    connect(m_webPageButton, &QPushButton::clicked, this, &SettingsWindow::webPageRequested);
    connect(this, &SettingsWindow::hoverReset, this, &SettingsWindow::resetHoverBalloon);
}

void SettingsWindow::applyLanguage(const LanguageTexts& texts)
{
    // Each value that is there replaces its target's text; a missing one
    // leaves what the control shows now.
    auto caption = [&texts](const QString& key, auto* control, bool padded = false) {
        const QString text = texts.mainText(key);
        if (text.isEmpty())
            return;
        const QString shown = padded ? u' ' + text + u' ' : text;
        if constexpr (std::is_same_v<std::remove_pointer_t<decltype(control)>, QGroupBox>)
            control->setTitle(shown);
        else
            control->setText(shown);
    };
    for (int i = 0; i < 4; ++i)
        caption(QStringLiteral("lblTIT%1").arg(i), m_frames[i], true);
    caption(QStringLiteral("tabGEN2"), m_tabFrames[0], true);
    caption(QStringLiteral("tabGEN3"), m_tabFrames[1], true);
    for (int i = 0; i < 4; ++i)
        caption(QStringLiteral("option%1").arg(i + 1), m_layoutButtons[i]);
    caption(QStringLiteral("chkNET0"), m_sourceButtons[0]);
    caption(QStringLiteral("chkNET1"), m_sourceButtons[1]);
    caption(QStringLiteral("chkSAVE"), m_keepDownloadsCheck);
    caption(QStringLiteral("cmdSAVEnet"), m_saveDownloadButton);
    caption(QStringLiteral("chkAUTO"), m_autoCheck);
    caption(QStringLiteral("lblAUTO2"), m_intervalLabel);
    caption(QStringLiteral("chkRANDOM"), m_randomCheck);
    caption(QStringLiteral("lblNAME"), m_cornerLabel);
    caption(QStringLiteral("chkCALE"), m_calendarCheck);
    caption(QStringLiteral("caleMESI"), m_monthsLabel);
    caption(QStringLiteral("chkSTART"), m_changeOnStartCheck);
    caption(QStringLiteral("chkQUIT"), m_quitAfterChangeCheck);
    caption(QStringLiteral("cmdCHANGE"), m_changeButton);
    caption(QStringLiteral("cmdSAVEset"), m_saveButton);
    caption(QStringLiteral("cmdNET"), m_webPageButton);
    if (const QString dual = texts.mainText(QStringLiteral("chkDUAL")); !dual.isEmpty())
        setDualScreenText(dual);
    caption(QStringLiteral("cmdADDfolder"), m_addFolderButton);
    caption(QStringLiteral("cmdCUTfolder"), m_removeFolderButton);
    texts.takeMain(m_folderHintTexts.addFolder, "msgADDFOLDERhint");
    texts.takeMain(m_folderHintTexts.tickNewFolder, "msgTICKFOLDERhint");
    refreshFolderHint();

    auto header = [&texts](const QString& key, QTreeView* view, int column) {
        const QString text = texts.mainText(key);
        if (text.isEmpty())
            return;
        if (auto* listModel = qobject_cast<MarkedListModel*>(view->model()))
            listModel->setHeaderText(column, text);
        else
            view->model()->setHeaderData(column, Qt::Horizontal, text);
    };
    for (int i = 0; i < 3; ++i) {
        header(QStringLiteral("lvwELE%1").arg(i), m_folderView, i);
        header(QStringLiteral("lvwARC%1").arg(i), m_packView, i);
    }
    for (int i = 0; i < 2; ++i) {
        header(QStringLiteral("lisIMG%1").arg(i), m_localPictureView, i + 1);
        header(QStringLiteral("lvwIMG%1").arg(i), m_netPictureView, i + 1);
    }

    const HoverTexts hover = texts.hoverTexts();
    for (auto it = hover.begin(); it != hover.end(); ++it) {
        HoverPair& pair = m_hoverTexts[it.key()];
        if (!it->text.isEmpty())
            pair.text = it->text;
        if (!it->title.isEmpty())
            pair.title = it->title;
    }
    // A balloon on show keeps its texts; the next one takes the new ones.
    resetHoverBalloon();

    auto menuCaption = [&texts](QMenu* menu, const char* name, const char* key) {
        const QString text = texts.menuText(QString::fromLatin1(key));
        if (!menu || text.isEmpty())
            return;
        if (QAction* entry = menu->findChild<QAction*>(QString::fromLatin1(name)))
            entry->setText(text);
    };
    if (m_folderList) {
        menuCaption(m_folderList->menu(), "F_ADD", "Folder1");
        menuCaption(m_folderList->menu(), "F_CUT", "Folder2");
        FolderListController::Texts t = m_folderList->texts();
        texts.takeMain(t.addFolderPrompt, "addFOLDERrequest");
        texts.takeMain(t.noImagesText, "addFOLDERms");
        texts.takeMain(t.noImagesTitle, "addFOLDERmt");
        texts.takeMain(t.removeTitle, "delFOLDERmt");
        texts.takeMain(t.removeQuestion, "delFOLDERms");
        const HoverPair folders = m_hoverTexts.value(QStringLiteral("lvwELE"));
        t.hoverText = folders.text;
        t.hoverTitle = folders.title;
        t.language = texts;
        m_folderList->setTexts(t);
    }
    if (m_imageActions) {
        const HoverPair pictures = m_hoverTexts.value(QStringLiteral("lvwIMGl"));
        m_imageActions->setTexts({pictures.text, pictures.title});
    }
    if (m_netActions) {
        menuCaption(m_netActions->menu(), "N_PRV", "Preview1");
        NetListActions::Texts t = m_netActions->texts();
        const HoverPair packs = m_hoverTexts.value(QStringLiteral("lvwARC"));
        const HoverPair pictures = m_hoverTexts.value(QStringLiteral("lvwIMG"));
        if (!packs.title.isEmpty())
            t.packsTitle = packs.title;
        if (!packs.text.isEmpty())
            t.packsText = packs.text;
        if (!pictures.title.isEmpty())
            t.picturesTitle = pictures.title;
        if (!pictures.text.isEmpty())
            t.picturesText = pictures.text;
        m_netActions->setTexts(t);
    }
    layoutWindow();
}

void SettingsWindow::setDualScreenText(const QString& text)
{
    m_dualScreenCheck->setToolTip(text);
    m_dualScreenCheck->setAccessibleName(text);
    m_dualScreenPicture->setToolTip(text);
}

void SettingsWindow::resetHoverBalloon()
{
    showHoverBalloon(m_balloonSink, QString(), QString(), true, false, false);
}

QWidget* SettingsWindow::hoverControl(QWidget* target) const
{
    return m_hoverControls.contains(target) ? target : nullptr;
}

void SettingsWindow::showHover(QWidget* control)
{
    // An option group remembers its element last hovered; another element
    // first removes the balloon, then gets its own.
    for (auto [group, hovered] :
         {std::pair{m_sourceGroup, &m_sourceHovered}, std::pair{m_layoutGroup, &m_layoutHovered}}) {
        auto* button = qobject_cast<QAbstractButton*>(control);
        const int index = button ? group->id(button) : -1;
        if (index < 0)
            continue;
        if (index != *hovered)
            resetHoverBalloon();
        *hovered = index;
    }
    const HoverPair pair = m_hoverTexts.value(control->objectName());
    showHoverBalloon(control, pair.text, pair.title, true, true, true,
                     HoverBalloon::SystemToolTipForeColor, HoverBalloon::SystemToolTipBackColor,
                     HoverBalloon::InformationIcon);
}

void SettingsWindow::commitTypedMinutes()
{
    const QString typed = m_intervalCombo->currentText();
    if (typed == minutesText(m_model))
        return; // focus passing through, or nothing new typed
    if (m_model->setMinutesText(typed))
        Q_EMIT intervalChosen();
    // Also after a refusal, or "07" accepted as 7: the box shows the model.
    refreshMinutes();
}

void SettingsWindow::refreshMinutes()
{
    const QSignalBlocker block(m_intervalCombo);
    m_intervalCombo->setCurrentIndex(m_model->minutesIndex());
    m_intervalCombo->setEditText(minutesText(m_model));
}

void SettingsWindow::refreshField(SettingsModel::Field field)
{
    using F = SettingsModel::Field;
    auto setChecked = [](QAbstractButton* button, bool on) {
        const QSignalBlocker block(button);
        button->setChecked(on);
    };

    switch (field) {
    case F::AutoEnabled:
        setChecked(m_autoCheck, m_model->autoEnabled());
        enableIntervalControls(m_model->autoEnabled());
        break;
    case F::Minutes:
        refreshMinutes();
        break;
    case F::Random:
        setChecked(m_randomCheck, m_model->random());
        break;
    case F::FromTheNet: {
        const bool net = m_model->fromTheNet();
        {
            const QSignalBlocker block(m_sourceGroup);
            m_sourceButtons[net ? 1 : 0]->setChecked(true);
        }
        m_tabFrames[0]->setVisible(!net);
        m_tabFrames[1]->setVisible(net);
        m_tabFrames[net ? 1 : 0]->raise();
        m_statusBar->setIndicatorVisibleAtRest(net);
        refreshEnabled();
        layoutWindow();
        break;
    }
    case F::SaveFromTheNet:
        setChecked(m_keepDownloadsCheck, m_model->saveFromTheNet());
        break;
    case F::ChangeOnRun:
        setChecked(m_changeOnStartCheck, m_model->changeOnRun());
        refreshEnabled();
        break;
    case F::CloseOnChange:
        setChecked(m_quitAfterChangeCheck, m_model->closeOnChange());
        break;
    case F::DesktopMode: {
        const int mode = m_model->desktopMode();
        const QSignalBlocker block(m_layoutGroup);
        m_layoutButtons[mode >= 0 && mode <= 3 ? mode : 4]->setChecked(true);
        break;
    }
    case F::DualScreen:
        setChecked(m_dualScreenCheck, m_model->dualScreen());
        break;
    case F::SaveName:
        setChecked(m_fileNameCheck, m_model->saveName());
        break;
    case F::CaptionPosition: {
        const QSignalBlocker block(m_cornerGroup);
        m_cornerButtons[std::clamp(m_model->captionPosition(), 0, 3)]->setChecked(true);
        break;
    }
    case F::CalendarInsert:
        setChecked(m_calendarCheck, m_model->calendarInsert());
        refreshEnabled();
        break;
    case F::Months: {
        const QSignalBlocker block(m_monthsCombo);
        m_monthsCombo->setCurrentIndex(m_model->monthsIndex());
        break;
    }
    case F::Folders:
    case F::NetArchive:
    case F::HomeUrl:
    case F::CurrentLanguage:
        // Shown by the lists and the language code, not by these controls.
        break;
    }
}

void SettingsWindow::refreshAll()
{
    using F = SettingsModel::Field;
    for (F field : {F::AutoEnabled, F::Minutes, F::Random, F::FromTheNet, F::SaveFromTheNet,
                    F::ChangeOnRun, F::CloseOnChange, F::DesktopMode, F::DualScreen, F::SaveName,
                    F::CaptionPosition, F::CalendarInsert, F::Months})
        refreshField(field);
    refreshEnabled();
    refreshUnsaved();
}

void SettingsWindow::refreshUnsaved()
{
    // The title too, not only the status bar, whose first panel the
    // scheduler writes over every few seconds.
    const bool unsaved = m_model->hasUnsavedChanges();
    m_saveButton->setEnabled(unsaved);
    m_saveButton->setDefault(unsaved);
    setWindowTitle(unsaved ? u'*' + m_title : m_title);
}

void SettingsWindow::refreshEnabled()
{
    const bool net = m_model->fromTheNet();
    m_keepDownloadsCheck->setEnabled(net);
    m_saveDownloadButton->setEnabled(net);
    m_monthsCombo->setEnabled(m_model->calendarInsert());
    m_monthsLabel->setEnabled(m_model->calendarInsert());
    m_quitAfterChangeCheck->setEnabled(m_model->changeOnRun());
}

void SettingsWindow::enableIntervalControls(bool on)
{
    m_intervalLabel->setEnabled(on);
    m_intervalCombo->setEnabled(on);
}

void SettingsWindow::layoutWindow()
{
    using namespace design;
    if (isMinimized())
        return; // the controls stay where they were until the window is restored

    // 1. The busy indicator fills panel 2 of the status bar.
    m_statusBar->placeIndicator();

    const double windowWidth = twips::fromPixelsX(this, width());
    const int statusTopPx = height() - (m_statusBar->isHidden() ? 0 : m_statusBar->height());
    const double statusTop = twips::fromPixelsY(this, statusTopPx);

    // 2. The frame column hugs the right edge.
    const double frameLeft = windowWidth - (FrameWidth + Margin);
    double top = Margin;
    for (int i = 0; i < 4; ++i) {
        m_frames[i]->setGeometry(twipsRect(this, frameLeft, top, FrameWidth, FrameHeight[i]));
        top += FrameHeight[i] + Margin;
    }

    // 3, 4. The buttons share the width left of the column. A window too small
    // for them stops the layout here, as at every later step.
    const double buttonWidth = (frameLeft - 216) / 3;
    if (buttonWidth < 0)
        return;
    const double buttonTop = statusTop - (ButtonHeight + Margin);
    double left = Margin;
    for (QPushButton* button : {m_changeButton, m_saveButton, m_webPageButton}) {
        button->setGeometry(twipsRect(this, left, buttonTop, buttonWidth, ButtonHeight));
        left += buttonWidth + ButtonGap;
    }

    // 5. Both tab frames take the rest.
    const double tabWidth = windowWidth - (FrameWidth + 216);
    const double tabHeight = buttonTop - 144;
    if (tabWidth < 0 || tabHeight < 0)
        return;
    for (QGroupBox* tab : m_tabFrames)
        tab->setGeometry(twipsRect(this, Margin, Margin, tabWidth, tabHeight));

    // 6. The lists of the tab frame on show.
    QTreeView* upper = nullptr;
    QTreeView* lower = nullptr;
    if (!m_tabFrames[0]->isHidden()) {
        upper = m_folderView;
        lower = m_localPictureView;
    } else if (!m_tabFrames[1]->isHidden()) {
        upper = m_packView;
        lower = m_netPictureView;
    } else {
        return;
    }
    const double listWidth = tabWidth - 144;
    if (listWidth < 0)
        return;
    upper->setGeometry(twipsRect(this, ListLeft, UpperListTop, listWidth, UpperListHeight));
    double lowerTop = LowerListTop;
    if (upper == m_folderView) {
        placeFolderRow(listWidth);
        lowerTop = LocalLowerListTop;
    }
    const double lowerHeight = tabHeight - (lowerTop + 72);
    if (lowerHeight < 0)
        return;
    lower->setGeometry(twipsRect(this, ListLeft, lowerTop, listWidth, lowerHeight));
    fitColumns(upper);
    fitColumns(lower);
}

void SettingsWindow::placeFolderRow(double listWidth)
{
    using namespace design;
    // The buttons as wide as their captions need (at least the design's),
    // the hint line takes what is left of the list's width.
    const double buttonTop = FolderRowTop + (FolderRowHeight - FolderButtonHeight) / 2;
    double left = ListLeft;
    for (QPushButton* button : {m_addFolderButton, m_removeFolderButton}) {
        const double width =
            std::max(FolderButtonMinWidth, twips::fromPixelsX(this, button->sizeHint().width()));
        button->setGeometry(twipsRect(this, left, buttonTop, width, FolderButtonHeight));
        left += width + ButtonGap;
    }
    const double hintLeft = left + ButtonGap;
    const double hintWidth = std::max(0.0, ListLeft + listWidth - hintLeft);
    m_folderHintLabel->setGeometry(
        twipsRect(this, hintLeft, FolderRowTop, hintWidth, FolderRowHeight));
}

void SettingsWindow::applyButtonFaceColours()
{
    // A colour role rather than a fixed colour, so a change of the scheme
    // reaches the controls by itself.
    QWidget* const controls[] = {
        m_tabFrames[0],     m_tabFrames[1],       m_sourceButtons[0], m_sourceButtons[1],
        m_autoCheck,        m_keepDownloadsCheck, m_randomCheck,      m_changeButton,
        m_saveButton,       m_saveDownloadButton, m_webPageButton,    m_fileNameCheck,
        m_cornerPanel,      m_cornerButtons[0],   m_cornerButtons[1], m_cornerButtons[2],
        m_cornerButtons[3], m_layoutPanel,        m_sourcePanel,      m_sequencePanel,
        m_picturePanel,     m_layoutButtons[0],   m_layoutButtons[1], m_layoutButtons[2],
        m_layoutButtons[3]};
    for (QWidget* control : controls) {
        control->setBackgroundRole(QPalette::Button);
        // Push buttons paint their own face; filling behind their rounded
        // corners would only show as square edges.
        control->setAutoFillBackground(!qobject_cast<QPushButton*>(control));
    }
}

void SettingsWindow::placeAtBottomRight()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize outer = frameGeometry().size();
    move(area.x() + area.width() - outer.width() - twips::toPixelsX(this, 144),
         area.y() + area.height() - outer.height() - twips::toPixelsY(this, 512));
}

void SettingsWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    layoutWindow();
}

void SettingsWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // A resize while minimised was skipped; restoring catches up.
    if (event->type() == QEvent::WindowStateChange && !isMinimized())
        layoutWindow();
}

void SettingsWindow::closeEvent(QCloseEvent* event)
{
    // The window never ends the program by itself: only a close asked for
    // with exitRequested set goes through.
    if (m_exitRequested) {
        event->accept();
        Q_EMIT exitClosing();
        return;
    }
    event->ignore();
    Q_EMIT hideRequested();
}

bool SettingsWindow::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
        type != QEvent::Enter)
        return QMainWindow::eventFilter(watched, event);
    auto* target = qobject_cast<QWidget*>(watched);
    if (!target || target->window() != this)
        return QMainWindow::eventFilter(watched, event);

    if (type == QEvent::Enter) {
        // The pointer may arrive without moving, as when a balloon above
        // the control goes away.
        if (QWidget* control = hoverControl(target))
            showHover(control);
        return false;
    }

    if (type == QEvent::KeyPress)
        return handleKey(static_cast<QKeyEvent*>(event));

    // A mouse event that a child left unhandled travels on to its parents;
    // only the widget actually under the pointer counts.
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (target->childAt(mouse->position().toPoint()))
        return false;
    if (type == QEvent::MouseButtonPress && target == m_saveDownloadButton) {
        // The button acts on the press, and the right button has its own meaning.
        if (!m_saveDownloadButton->isEnabled())
            return false;
        if (mouse->button() == Qt::LeftButton)
            Q_EMIT saveDownloadRequested();
        else
            Q_EMIT appFolderRequested();
        return true;
    }
    if (type == QEvent::MouseButtonPress)
        return mouse->button() == Qt::RightButton && handleRightPress(target, mouse);
    if (QWidget* control = hoverControl(target)) {
        showHover(control);
        return false;
    }
    if (isHoverResetArea(target))
        Q_EMIT hoverReset();
    return false;
}

bool SettingsWindow::handleKey(const QKeyEvent* key)
{
    if (key->key() == Qt::Key_Escape) {
        Q_EMIT hideRequested();
        return true;
    }
    if (key->key() == Qt::Key_F12) {
        const Qt::KeyboardModifiers held =
            key->modifiers() &
            (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if (held != (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))
            return false;
        // A held key repeats; one press asks for one change.
        if (!key->isAutoRepeat())
            Q_EMIT changeNowRequested();
        return true;
    }
    return false;
}

bool SettingsWindow::handleRightPress(QWidget* target, const QMouseEvent* mouse)
{
    const QPoint global = mouse->globalPosition().toPoint();
    if (target == m_calendarCheck) {
        // A disabled control takes no clicks; the press goes on to its panel,
        // which leaves it alone.
        if (!m_calendarCheck->isEnabled())
            return false;
        Q_EMIT calendarDialogRequested();
        return true;
    }
    if (target == m_folderView->viewport()) {
        // The list still selects the entry under the pointer before its menu.
        if (m_folderView->isEnabled())
            Q_EMIT folderMenuRequested(global);
        return false;
    }
    if (isTrayMenuArea(target)) {
        Q_EMIT trayMenuRequested(global);
        return true;
    }
    return false;
}

bool SettingsWindow::isTrayMenuArea(const QWidget* target) const
{
    if (target == this || target == m_background)
        return true;
    for (const QWidget* w :
         {static_cast<QWidget*>(m_frames[0]), static_cast<QWidget*>(m_frames[1]),
          static_cast<QWidget*>(m_frames[2]), static_cast<QWidget*>(m_frames[3]),
          static_cast<QWidget*>(m_tabFrames[0]), static_cast<QWidget*>(m_tabFrames[1]),
          m_layoutPanel, m_sourcePanel, m_sequencePanel, m_picturePanel,
          static_cast<QWidget*>(m_changeButton), static_cast<QWidget*>(m_saveButton),
          static_cast<QWidget*>(m_webPageButton)}) {
        if (target == w)
            return true;
    }
    return false;
}

bool SettingsWindow::isHoverResetArea(const QWidget* target) const
{
    if (target == this || target == m_background || target == m_tabFrames[0] ||
        target == m_tabFrames[1])
        return true;
    // The indicator in the status bar has a tooltip of its own.
    const QWidget* busyIndicator = m_statusBar->indicator();
    if (busyIndicator && (target == busyIndicator || busyIndicator->isAncestorOf(target)))
        return false;
    return target == m_statusBar || m_statusBar->isAncestorOf(target);
}
