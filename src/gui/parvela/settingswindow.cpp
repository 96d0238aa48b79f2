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
#include "gui/parvela/ctooltip.h"
#include "gui/parvela/folderlist.h"
#include "gui/parvela/imagelistactions.h"
#include "gui/parvela/netlistactions.h"
#include "gui/parvela/statusbar.h"
#include "gui/parvela/vekwip.h"
#include "gui/parvela/viewer.h"
#include "gui/parvela/wlpprv.h"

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

// lvwAUTOSIZE's rule: every shown column fits the larger of its contents and
// its header; hidden columns stay hidden.
void fitColumns(QTreeView* view)
{
    view->header()->resizeSections(QHeaderView::ResizeToContents);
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

void icnTRAY::attachLocalLists(FolderListModel* folders, ImageListModel* images)
{
    Q_ASSERT(!m_folderList && !m_imageActions);
    showModel(lvwELE, folders);
    showModel(lvwIMGl, images);
    m_folderList = new FolderListController(m_model, folders, lvwELE, m_dialogs, this);
    m_imageActions = new ImageListActions(images, lvwIMGl, this);
    connect(m_imageActions, &ImageListActions::showPicture, this, &icnTRAY::showInViewer);
    fitLocalLists();
}

void icnTRAY::showInViewer(const QString& path)
{
    showVIEWER(
        this, path, [this](const QImage& picture) { Q_EMIT favouriteRequested(picture); },
        m_dialogs);
}

void icnTRAY::attachNetLists(NetPackListModel* packs, NetImageListModel* pictures,
                             std::function<QString(int)> sheetAddress)
{
    Q_ASSERT(!m_netActions);
    showModel(lvwARC, packs);
    showModel(lvwIMG, pictures);
    m_netActions =
        new NetListActions(packs, lvwARC, pictures, lvwIMG, std::move(sheetAddress), this);
    // Both lists fit their columns whenever their entries change.
    for (QAbstractItemModel* model :
         {static_cast<QAbstractItemModel*>(packs), static_cast<QAbstractItemModel*>(pictures)})
        connect(model, &QAbstractItemModel::modelReset, this, &icnTRAY::fitNetLists);
    fitNetLists();
}

void icnTRAY::fitNetLists()
{
    fitColumns(lvwARC);
    fitColumns(lvwIMG);
}

QPoint icnTRAY::promptCorner() const
{
    return frameGeometry().topLeft() +
           QPoint(twips::toPixelsX(this, 144), twips::toPixelsY(this, 144));
}

void icnTRAY::showListsBusy(bool busy)
{
    if (busy == m_listsBusy)
        return;
    m_listsBusy = busy;
    if (busy) {
        lvwELE->hide();
        lvwIMGl->hide();
        sBAR->beginBusy();
        return;
    }
    sBAR->endBusy();
    lvwIMGl->show();
    lvwELE->show();
    fitLocalLists();
}

void icnTRAY::selectPicture(int row)
{
    const QModelIndex chosen = lvwIMGl->model()->index(row, ImageListModel::NameColumn);
    lvwIMGl->setCurrentIndex(chosen);
    lvwIMGl->scrollTo(chosen);
}

void icnTRAY::setStatusText(const QString& text)
{
    sBAR->setPanelText(text);
}

void icnTRAY::showDownloadBusy(bool busy)
{
    if (busy == m_downloadBusy)
        return;
    m_downloadBusy = busy;
    if (busy)
        sBAR->beginBusy();
    else
        sBAR->endBusy();
}

void icnTRAY::placeBusyIndicator()
{
    sBAR->placeIndicator();
}

void icnTRAY::setClock(const Clock* clock)
{
    sBAR->setClock(clock);
}

void icnTRAY::closeViewers()
{
    for (formPIPI* viewer : findChildren<formPIPI*>())
        viewer->close();
    for (wlpPRV* loader : findChildren<wlpPRV*>())
        loader->close();
}

void icnTRAY::fitLocalLists()
{
    fitColumns(lvwELE);
    fitColumns(lvwIMGl);
}

icnTRAY::icnTRAY(SettingsModel* model, UserDialogs* dialogs, QWidget* parent)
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

    sBAR = new MainStatusBar(this);
    sBAR->setObjectName(QStringLiteral("sBAR"));
    sBAR->setMouseTracking(true);
    setStatusBar(sBAR);

    buildFrames(m_background);
    buildTabs(m_background);
    buildButtons(m_background);
    buildHiddenHelpers(m_background);

    // The controls with hover help watch the pointer even with no button held.
    m_hoverControls = {Option1[0], Option1[1], Option1[2], Option1[3], chkNET[0], chkNET[1],
                       chkSAVE,    cmdSAVENET, chkAUTO,    chkRANDOM,  chkCALE,   chkSTART,
                       chkQUIT,    cmdCHANGE,  cmdSAVE,    cmdNET};
    for (QWidget* control : std::as_const(m_hoverControls))
        control->setMouseTracking(true);

    // The layout alone decides where things go; no minimum size is enforced.
    layout()->setSizeConstraint(QLayout::SetNoConstraint);

    connectControls();
    refreshAll();

    // At the design height the frame column would reach a few twips under
    // the status bar; a little more keeps its last frame clear of it.
    const int height = std::max(twips::toPixelsY(this, design::Height),
                                twips::toPixelsY(this, design::ColumnBottom) + sBAR->height());
    resize(twips::toPixelsX(this, design::Width), height);

    // Keys and pointer reach the window before its controls.
    qApp->installEventFilter(this);
}

icnTRAY::~icnTRAY()
{
    if (qApp)
        qApp->removeEventFilter(this);
    // The controls outlive this part of the window: one losing focus as they
    // are destroyed (the minutes box's editingFinished) must not call back.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
}

void icnTRAY::buildFrames(QWidget* background)
{
    // Explicitly not bold, or the controls would inherit the caption's weight.
    QFont plain = font();
    plain.setBold(false);
    QFont bold = plain;
    bold.setBold(true);

    static const char* const captions[4] = {"origine", "disposizione", "sequenza", "immagine"};
    for (int i = 0; i < 4; ++i) {
        lblTIT[i] = new QGroupBox(QString::fromUtf8(captions[i]), background);
        lblTIT[i]->setObjectName(QStringLiteral("lblTIT(%1)").arg(i));
        lblTIT[i]->setFont(bold);
    }

    // Source: local folders or internet lists, and the download keeping.
    Picture2 = makePanel(lblTIT[0], "Picture2", plain);
    {
        auto* layout = panelLayout(Picture2);
        m_sourceGroup = new QButtonGroup(this);
        static const char* const texts[2] = {"cartelle locali", "liste internet"};
        for (int i = 0; i < 2; ++i) {
            chkNET[i] = new QRadioButton(QString::fromUtf8(texts[i]), Picture2);
            chkNET[i]->setObjectName(QStringLiteral("chkNET(%1)").arg(i));
            m_sourceGroup->addButton(chkNET[i], i);
            layout->addWidget(chkNET[i], 0, Qt::AlignLeft);
        }
        chkSAVE = new QCheckBox(QStringLiteral("salva"), Picture2);
        chkSAVE->setObjectName(QStringLiteral("chkSAVE"));
        layout->addWidget(chkSAVE, 0, Qt::AlignLeft);
        cmdSAVENET = new QPushButton(QStringLiteral("salva"), Picture2);
        cmdSAVENET->setObjectName(QStringLiteral("cmdSAVENET"));
        layout->addWidget(cmdSAVENET);
        layout->addStretch(1);
    }

    // Desktop layout: centre, tile, fit, zoom; the dual-screen switch sits
    // beside "affianca".
    Picture1 = makePanel(lblTIT[1], "Picture1", plain);
    {
        auto* grid = new QGridLayout(Picture1);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(4);
        grid->setVerticalSpacing(0);
        m_layoutGroup = new QButtonGroup(this);
        static const char* const texts[5] = {"centra", "affianca", "adatta", "zoom", "ripristina"};
        for (int i = 0; i < 5; ++i) {
            Option1[i] = new QRadioButton(QString::fromUtf8(texts[i]), Picture1);
            Option1[i]->setObjectName(QStringLiteral("Option1(%1)").arg(i));
            m_layoutGroup->addButton(Option1[i], i);
            if (i < 4)
                grid->addWidget(Option1[i], i, 0, Qt::AlignLeft);
        }
        // Selected when the stored layout is none of the four.
        Option1[4]->hide();
        chkDUAL = new QCheckBox(Picture1);
        chkDUAL->setObjectName(QStringLiteral("chkDUAL"));
        chkDUAL->setToolTip(QStringLiteral("extend on dual screen"));
        grid->addWidget(chkDUAL, 1, 1, Qt::AlignRight);
        grid->setColumnStretch(0, 1);
        grid->setRowStretch(4, 1);
    }

    // Sequence: automatic changes, their interval, random order.
    Picture4 = makePanel(lblTIT[2], "Picture4", plain);
    {
        auto* layout = panelLayout(Picture4);
        chkAUTO = new QCheckBox(QStringLiteral("auto"), Picture4);
        chkAUTO->setObjectName(QStringLiteral("chkAUTO"));
        lblAUTO2 = new QLabel(QStringLiteral("ogni (m):"), Picture4);
        lblAUTO2->setObjectName(QStringLiteral("lblAUTO2"));
        cmbMINUTI = numberCombo(Picture4, "cmbMINUTI", MinutesItems);
        cmbMINUTI->setEditable(true);
        cmbMINUTI->setInsertPolicy(QComboBox::NoInsert);
        lblAUTO2->setBuddy(cmbMINUTI);
        chkRANDOM = new QCheckBox(QStringLiteral("casuale"), Picture4);
        chkRANDOM->setObjectName(QStringLiteral("chkRANDOM"));
        layout->addWidget(chkAUTO, 0, Qt::AlignLeft);
        layout->addLayout(labelledRow(Picture4, lblAUTO2, cmbMINUTI));
        layout->addWidget(chkRANDOM, 0, Qt::AlignLeft);
        layout->addStretch(1);
    }

    // Picture: calendar months, change at start, change and quit.
    Picture5 = makePanel(lblTIT[3], "Picture5", plain);
    {
        auto* layout = panelLayout(Picture5);
        chkCALE = new QCheckBox(QStringLiteral("calendario"), Picture5);
        chkCALE->setObjectName(QStringLiteral("chkCALE"));
        lblMESI = new QLabel(QStringLiteral("mesi:"), Picture5);
        lblMESI->setObjectName(QStringLiteral("lblMESI"));
        cmbMESI = numberCombo(Picture5, "cmbMESI", MonthsItems);
        lblMESI->setBuddy(cmbMESI);
        chkSTART = new QCheckBox(QStringLiteral("cambia all'avvio"), Picture5);
        chkSTART->setObjectName(QStringLiteral("chkSTART"));
        chkQUIT = new QCheckBox(QStringLiteral("cambia ed esci"), Picture5);
        chkQUIT->setObjectName(QStringLiteral("chkQUIT"));
        layout->addWidget(chkCALE, 0, Qt::AlignLeft);
        layout->addLayout(labelledRow(Picture5, lblMESI, cmbMESI));
        layout->addWidget(chkSTART, 0, Qt::AlignLeft);
        layout->addWidget(chkQUIT, 0, Qt::AlignLeft);
        layout->addStretch(1);
    }
}

void icnTRAY::buildTabs(QWidget* background)
{
    QFont bold = font();
    bold.setBold(true);
    static const char* const captions[2] = {"cartelle locali", "liste su internet"};
    for (int i = 0; i < 2; ++i) {
        picTAB[i] = new QGroupBox(QString::fromUtf8(captions[i]), background);
        picTAB[i]->setObjectName(QStringLiteral("picTAB(%1)").arg(i));
        picTAB[i]->setFont(bold);
        picTAB[i]->setMouseTracking(true);
    }

    const QString none;
    const QString usa = QStringLiteral("usa");
    const QString immagini = QStringLiteral("immagini");
    const QString immagine = QStringLiteral("immagine");
    lvwELE = makeList(picTAB[0], "lvwELE", {usa, QStringLiteral("cartella"), immagini, none}, {3},
                      {2}, false);
    lvwIMGl = makeList(picTAB[0], "lvwIMGl", {none, immagine, none}, {0, 2}, {}, true);
    lvwARC = makeList(picTAB[1], "lvwARC",
                      {usa, QStringLiteral("archivi"), immagini, QStringLiteral("dummy")}, {3}, {2},
                      false);
    lvwIMG = makeList(picTAB[1], "lvwIMG", {none, immagine, QStringLiteral("dimensioni"), none},
                      {0, 3}, {2}, false);
    QFont plain = font();
    plain.setBold(false);
    for (QTreeView* view : {lvwELE, lvwIMGl, lvwARC, lvwIMG})
        view->setFont(plain);

    // Placed once at their design rectangles; the layout only widens them and
    // gives the lower list the remaining height.
    const double width = design::Width - (design::FrameWidth + 216) - 144;
    for (QTreeView* upper : {lvwELE, lvwARC})
        upper->setGeometry(twipsRect(this, design::ListLeft, design::UpperListTop, width,
                                     design::UpperListHeight));
    for (QTreeView* lower : {lvwIMGl, lvwIMG})
        lower->setGeometry(twipsRect(this, design::ListLeft, design::LowerListTop, width, 2400));
}

void icnTRAY::buildButtons(QWidget* background)
{
    cmdCHANGE = new QPushButton(QStringLiteral("cambia desktop"), background);
    cmdCHANGE->setObjectName(QStringLiteral("cmdCHANGE"));
    cmdSAVE = new QPushButton(QStringLiteral("salva impostazioni"), background);
    cmdSAVE->setObjectName(QStringLiteral("cmdSAVE"));
    cmdNET = new QPushButton(QStringLiteral("pagina web"), background);
    cmdNET->setObjectName(QStringLiteral("cmdNET"));
    for (QPushButton* button : {cmdCHANGE, cmdSAVE, cmdNET})
        button->setAutoDefault(false);
}

void icnTRAY::buildHiddenHelpers(QWidget* background)
{
    // Their values matter to the composer; the window never shows them.
    chkNAME = new QCheckBox(QStringLiteral("nome file"), background);
    chkNAME->setObjectName(QStringLiteral("chkNAME"));
    chkNAME->hide();
    lblNAME = new QLabel(QStringLiteral("posizione:"), background);
    lblNAME->setObjectName(QStringLiteral("lblNAME"));
    lblNAME->hide();
    dummyPIC = new QWidget(background);
    dummyPIC->setObjectName(QStringLiteral("dummyPIC"));
    dummyPIC->hide();
    picNOME = new QWidget(background);
    picNOME->setObjectName(QStringLiteral("picNOME"));
    picNOME->hide();
    m_cornerGroup = new QButtonGroup(this);
    for (int i = 0; i < 4; ++i) {
        optNOME[i] = new QRadioButton(picNOME);
        optNOME[i]->setObjectName(QStringLiteral("optNOME(%1)").arg(i));
        m_cornerGroup->addButton(optNOME[i], i);
    }
}

void icnTRAY::connectControls()
{
    SettingsModel* const m = m_model;
    connect(m, &SettingsModel::changed, this, &icnTRAY::refreshField);
    connect(m, &SettingsModel::unsavedChangesChanged, this, &icnTRAY::refreshUnsaved);

    connect(chkAUTO, &QCheckBox::toggled, m, &SettingsModel::setAutoEnabled);
    connect(chkRANDOM, &QCheckBox::toggled, m, &SettingsModel::setRandom);
    connect(chkSAVE, &QCheckBox::toggled, m, &SettingsModel::setSaveFromTheNet);
    connect(chkSTART, &QCheckBox::toggled, m, &SettingsModel::setChangeOnRun);
    connect(chkQUIT, &QCheckBox::toggled, m, &SettingsModel::setCloseOnChange);
    connect(chkDUAL, &QCheckBox::toggled, m, &SettingsModel::setDualScreen);
    connect(chkCALE, &QCheckBox::toggled, m, &SettingsModel::setCalendarInsert);
    connect(chkNAME, &QCheckBox::toggled, m, &SettingsModel::setSaveName);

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

    connect(cmbMESI, &QComboBox::currentIndexChanged, this, [m](int index) {
        if (index >= 0)
            m->setMonthsIndex(index);
    });
    connect(cmbMINUTI, &QComboBox::activated, this, [this](int index) {
        m_model->setMinutesIndex(index);
        refreshMinutes();
        Q_EMIT intervalChosen();
    });
    connect(cmbMINUTI->lineEdit(), &QLineEdit::editingFinished, this, &icnTRAY::commitTypedMinutes);

    connect(cmdCHANGE, &QPushButton::clicked, this, &icnTRAY::changeNowRequested);
    connect(cmdSAVE, &QPushButton::clicked, this, &icnTRAY::saveRequested);
    connect(cmdNET, &QPushButton::clicked, this, &icnTRAY::webPageRequested);
    connect(this, &icnTRAY::hoverReset, this, &icnTRAY::resetTOOLTIP);
}

void icnTRAY::applyLanguage(const LanguageTexts& texts)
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
        caption(QStringLiteral("lblTIT%1").arg(i), lblTIT[i], true);
    caption(QStringLiteral("tabGEN2"), picTAB[0], true);
    caption(QStringLiteral("tabGEN3"), picTAB[1], true);
    for (int i = 0; i < 4; ++i)
        caption(QStringLiteral("option%1").arg(i + 1), Option1[i]);
    caption(QStringLiteral("chkNET0"), chkNET[0]);
    caption(QStringLiteral("chkNET1"), chkNET[1]);
    caption(QStringLiteral("chkSAVE"), chkSAVE);
    caption(QStringLiteral("cmdSAVEnet"), cmdSAVENET);
    caption(QStringLiteral("chkAUTO"), chkAUTO);
    caption(QStringLiteral("lblAUTO2"), lblAUTO2);
    caption(QStringLiteral("chkRANDOM"), chkRANDOM);
    caption(QStringLiteral("lblNAME"), lblNAME);
    caption(QStringLiteral("chkCALE"), chkCALE);
    caption(QStringLiteral("caleMESI"), lblMESI);
    caption(QStringLiteral("chkSTART"), chkSTART);
    caption(QStringLiteral("chkQUIT"), chkQUIT);
    caption(QStringLiteral("cmdCHANGE"), cmdCHANGE);
    caption(QStringLiteral("cmdSAVEset"), cmdSAVE);
    caption(QStringLiteral("cmdNET"), cmdNET);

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
        header(QStringLiteral("lvwELE%1").arg(i), lvwELE, i);
        header(QStringLiteral("lvwARC%1").arg(i), lvwARC, i);
    }
    for (int i = 0; i < 2; ++i) {
        header(QStringLiteral("lisIMG%1").arg(i), lvwIMGl, i + 1);
        header(QStringLiteral("lvwIMG%1").arg(i), lvwIMG, i + 1);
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
    resetTOOLTIP();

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
        auto take = [&texts](QString& into, const char* key) {
            const QString text = texts.mainText(QString::fromLatin1(key));
            if (!text.isEmpty())
                into = text;
        };
        take(t.addFolderPrompt, "addFOLDERrequest");
        take(t.noImagesText, "addFOLDERms");
        take(t.noImagesTitle, "addFOLDERmt");
        const HoverPair folders = m_hoverTexts.value(QStringLiteral("lvwELE"));
        t.hoverText = folders.text;
        t.hoverTitle = folders.title;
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

void icnTRAY::resetTOOLTIP()
{
    showTOOLTIP(dummyPIC, QString(), QString(), true, false, false);
}

QWidget* icnTRAY::hoverControl(QWidget* target) const
{
    return m_hoverControls.contains(target) ? target : nullptr;
}

void icnTRAY::showHover(QWidget* control)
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
            resetTOOLTIP();
        *hovered = index;
    }
    const HoverPair pair = m_hoverTexts.value(control->objectName());
    showTOOLTIP(control, pair.text, pair.title, true, true, true,
                CTooltipCLS::SystemToolTipForeColor, CTooltipCLS::SystemToolTipBackColor,
                CTooltipCLS::InformationIcon);
}

void icnTRAY::commitTypedMinutes()
{
    const QString typed = cmbMINUTI->currentText();
    if (typed == minutesText(m_model))
        return; // focus passing through, or nothing new typed
    if (m_model->setMinutesText(typed))
        Q_EMIT intervalChosen();
    // Also after a refusal, or "07" accepted as 7: the box shows the model.
    refreshMinutes();
}

void icnTRAY::refreshMinutes()
{
    const QSignalBlocker block(cmbMINUTI);
    cmbMINUTI->setCurrentIndex(m_model->minutesIndex());
    cmbMINUTI->setEditText(minutesText(m_model));
}

void icnTRAY::refreshField(SettingsModel::Field field)
{
    using F = SettingsModel::Field;
    auto setChecked = [](QAbstractButton* button, bool on) {
        const QSignalBlocker block(button);
        button->setChecked(on);
    };

    switch (field) {
    case F::AutoEnabled:
        setChecked(chkAUTO, m_model->autoEnabled());
        attivaCONTROLLIauto(m_model->autoEnabled());
        break;
    case F::Minutes:
        refreshMinutes();
        break;
    case F::Random:
        setChecked(chkRANDOM, m_model->random());
        break;
    case F::FromTheNet: {
        const bool net = m_model->fromTheNet();
        {
            const QSignalBlocker block(m_sourceGroup);
            chkNET[net ? 1 : 0]->setChecked(true);
        }
        picTAB[0]->setVisible(!net);
        picTAB[1]->setVisible(net);
        picTAB[net ? 1 : 0]->raise();
        sBAR->setIndicatorVisibleAtRest(net);
        refreshEnabled();
        layoutWindow();
        break;
    }
    case F::SaveFromTheNet:
        setChecked(chkSAVE, m_model->saveFromTheNet());
        break;
    case F::ChangeOnRun:
        setChecked(chkSTART, m_model->changeOnRun());
        refreshEnabled();
        break;
    case F::CloseOnChange:
        setChecked(chkQUIT, m_model->closeOnChange());
        break;
    case F::DesktopMode: {
        const int mode = m_model->desktopMode();
        const QSignalBlocker block(m_layoutGroup);
        Option1[mode >= 0 && mode <= 3 ? mode : 4]->setChecked(true);
        break;
    }
    case F::DualScreen:
        setChecked(chkDUAL, m_model->dualScreen());
        break;
    case F::SaveName:
        setChecked(chkNAME, m_model->saveName());
        break;
    case F::CaptionPosition: {
        const QSignalBlocker block(m_cornerGroup);
        optNOME[std::clamp(m_model->captionPosition(), 0, 3)]->setChecked(true);
        break;
    }
    case F::CalendarInsert:
        setChecked(chkCALE, m_model->calendarInsert());
        refreshEnabled();
        break;
    case F::Months: {
        const QSignalBlocker block(cmbMESI);
        cmbMESI->setCurrentIndex(m_model->monthsIndex());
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

void icnTRAY::refreshAll()
{
    using F = SettingsModel::Field;
    for (F field : {F::AutoEnabled, F::Minutes, F::Random, F::FromTheNet, F::SaveFromTheNet,
                    F::ChangeOnRun, F::CloseOnChange, F::DesktopMode, F::DualScreen, F::SaveName,
                    F::CaptionPosition, F::CalendarInsert, F::Months})
        refreshField(field);
    refreshEnabled();
    refreshUnsaved();
}

void icnTRAY::refreshUnsaved()
{
    // The title too, not only the status bar, whose first panel the
    // scheduler writes over every few seconds.
    const bool unsaved = m_model->hasUnsavedChanges();
    cmdSAVE->setEnabled(unsaved);
    cmdSAVE->setDefault(unsaved);
    setWindowTitle(unsaved ? u'*' + m_title : m_title);
}

void icnTRAY::refreshEnabled()
{
    const bool net = m_model->fromTheNet();
    chkSAVE->setEnabled(net);
    cmdSAVENET->setEnabled(net);
    cmbMESI->setEnabled(m_model->calendarInsert());
    lblMESI->setEnabled(m_model->calendarInsert());
    chkQUIT->setEnabled(m_model->changeOnRun());
}

void icnTRAY::attivaCONTROLLIauto(bool on)
{
    lblAUTO2->setEnabled(on);
    cmbMINUTI->setEnabled(on);
}

void icnTRAY::layoutWindow()
{
    using namespace design;
    if (isMinimized())
        return; // the controls stay where they were until the window is restored

    // 1. The busy indicator fills panel 2 of the status bar.
    sBAR->placeIndicator();

    const double W = twips::fromPixelsX(this, width());
    const int statusTopPx = height() - (sBAR->isHidden() ? 0 : sBAR->height());
    const double statusTop = twips::fromPixelsY(this, statusTopPx);

    // 2. The frame column hugs the right edge.
    const double frameLeft = W - (FrameWidth + Margin);
    double top = Margin;
    for (int i = 0; i < 4; ++i) {
        lblTIT[i]->setGeometry(twipsRect(this, frameLeft, top, FrameWidth, FrameHeight[i]));
        top += FrameHeight[i] + Margin;
    }

    // 3, 4. The buttons share the width left of the column. A window too small
    // for them stops the layout here, as at every later step.
    const double B = (frameLeft - 216) / 3;
    if (B < 0)
        return;
    const double buttonTop = statusTop - (ButtonHeight + Margin);
    double left = Margin;
    for (QPushButton* button : {cmdCHANGE, cmdSAVE, cmdNET}) {
        button->setGeometry(twipsRect(this, left, buttonTop, B, ButtonHeight));
        left += B + ButtonGap;
    }

    // 5. Both tab frames take the rest.
    const double tabWidth = W - (FrameWidth + 216);
    const double tabHeight = buttonTop - 144;
    if (tabWidth < 0 || tabHeight < 0)
        return;
    for (QGroupBox* tab : picTAB)
        tab->setGeometry(twipsRect(this, Margin, Margin, tabWidth, tabHeight));

    // 6. The lists of the tab frame on show.
    QTreeView* upper = nullptr;
    QTreeView* lower = nullptr;
    if (!picTAB[0]->isHidden()) {
        upper = lvwELE;
        lower = lvwIMGl;
    } else if (!picTAB[1]->isHidden()) {
        upper = lvwARC;
        lower = lvwIMG;
    } else {
        return;
    }
    const double listWidth = tabWidth - 144;
    if (listWidth < 0)
        return;
    upper->setGeometry(twipsRect(this, ListLeft, UpperListTop, listWidth, UpperListHeight));
    const double lowerHeight = tabHeight - (LowerListTop + 72);
    if (lowerHeight < 0)
        return;
    lower->setGeometry(twipsRect(this, ListLeft, LowerListTop, listWidth, lowerHeight));
    fitColumns(upper);
    fitColumns(lower);
}

void icnTRAY::sistemaCOLORI()
{
    // A colour role rather than a fixed colour, so a change of the scheme
    // reaches the controls by itself.
    QWidget* const controls[] = {picTAB[0],  picTAB[1],  chkNET[0],  chkNET[1],  chkAUTO,
                                 chkSAVE,    chkRANDOM,  cmdCHANGE,  cmdSAVE,    cmdSAVENET,
                                 cmdNET,     chkNAME,    picNOME,    optNOME[0], optNOME[1],
                                 optNOME[2], optNOME[3], Picture1,   Picture2,   Picture4,
                                 Picture5,   Option1[0], Option1[1], Option1[2], Option1[3]};
    for (QWidget* control : controls) {
        control->setBackgroundRole(QPalette::Button);
        // Push buttons paint their own face; filling behind their rounded
        // corners would only show as square edges.
        control->setAutoFillBackground(!qobject_cast<QPushButton*>(control));
    }
}

void icnTRAY::placeAtBottomRight()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize outer = frameGeometry().size();
    move(area.x() + area.width() - outer.width() - twips::toPixelsX(this, 144),
         area.y() + area.height() - outer.height() - twips::toPixelsY(this, 512));
}

void icnTRAY::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    layoutWindow();
}

void icnTRAY::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // A resize while minimised was skipped; restoring catches up.
    if (event->type() == QEvent::WindowStateChange && !isMinimized())
        layoutWindow();
}

void icnTRAY::closeEvent(QCloseEvent* event)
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

bool icnTRAY::eventFilter(QObject* watched, QEvent* event)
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
    if (type == QEvent::MouseButtonPress && target == cmdSAVENET) {
        // The button acts on the press, and the right button has its own meaning.
        if (!cmdSAVENET->isEnabled())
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

bool icnTRAY::handleKey(const QKeyEvent* key)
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

bool icnTRAY::handleRightPress(QWidget* target, const QMouseEvent* mouse)
{
    const QPoint global = mouse->globalPosition().toPoint();
    if (target == chkCALE) {
        // A disabled control takes no clicks; the press goes on to its panel,
        // which leaves it alone.
        if (!chkCALE->isEnabled())
            return false;
        Q_EMIT calendarDialogRequested();
        return true;
    }
    if (target == lvwELE->viewport()) {
        // The list still selects the entry under the pointer before its menu.
        if (lvwELE->isEnabled())
            Q_EMIT folderMenuRequested(global);
        return false;
    }
    if (isTrayMenuArea(target)) {
        Q_EMIT trayMenuRequested(global);
        return true;
    }
    return false;
}

bool icnTRAY::isTrayMenuArea(const QWidget* target) const
{
    if (target == this || target == m_background)
        return true;
    for (const QWidget* w :
         {static_cast<QWidget*>(lblTIT[0]), static_cast<QWidget*>(lblTIT[1]),
          static_cast<QWidget*>(lblTIT[2]), static_cast<QWidget*>(lblTIT[3]),
          static_cast<QWidget*>(picTAB[0]), static_cast<QWidget*>(picTAB[1]), Picture1, Picture2,
          Picture4, Picture5, static_cast<QWidget*>(cmdCHANGE), static_cast<QWidget*>(cmdSAVE),
          static_cast<QWidget*>(cmdNET)}) {
        if (target == w)
            return true;
    }
    return false;
}

bool icnTRAY::isHoverResetArea(const QWidget* target) const
{
    if (target == this || target == m_background || target == picTAB[0] || target == picTAB[1])
        return true;
    // The indicator in the status bar has a tooltip of its own.
    const QWidget* pBAR = sBAR->indicator();
    if (pBAR && (target == pBAR || pBAR->isAncestorOf(target)))
        return false;
    return target == sBAR || sBAR->isAncestorOf(target);
}
