// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/tessorin/dirrename.h"

#include "core/browser/filelist.h"
#include "core/creator/creatorfont.h"
#include "core/creator/renamer.h"
#include "gui/common/twips.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// Used both as the dialog's title and as the title of the message that ends renameAll.
const QString toolName = QStringLiteral("files renamer");

// PathRole holds the absolute path of a folder list item, which is read when the item is
// activated; DepthRole holds the item's indent level for IndentDelegate.
constexpr int PathRole = Qt::UserRole;
constexpr int DepthRole = Qt::UserRole + 1;

// The folder list shows the path from the drive's root down to the open
// folder, then the open folder's subfolders, each a step further right.
class IndentDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Paints the item as usual inside a rectangle whose left edge is moved right by the indent, so
    // the icon and the text move together.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyleOptionViewItem shifted(option);
        shifted.rect.adjust(indentOf(index), 0, 0, 0);
        QStyledItemDelegate::paint(painter, shifted, index);
    }

    // Widens the size hint by the same indent, so the name of a deep item is not clipped.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.rwidth() += indentOf(index);
        return size;
    }

private:
    // Twelve pixels per level, so a subfolder at depth 3 starts 36 pixels in.
    static int indentOf(const QModelIndex& index) { return index.data(DepthRole).toInt() * 12; }
};

// Restores the pointer however the work ends.
class BusyPointer
{
public:
    // Sets the wait pointer as soon as the object is created; m_on records that one override is
    // still to be undone.
    BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { release(); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
    // Undoes the override at most once, so an early release before a message box, followed by the
    // destructor, never pops two overrides.
    void release()
    {
        if (m_on)
            QApplication::restoreOverrideCursor();
        m_on = false;
    }

private:
    bool m_on = true;
};

// Removable, network and optical volumes get their own style pictures; fixed, RAM-disk and other
// volumes all share the hard-disk picture.
QStyle::StandardPixmap driveIcon(VolumeKind kind)
{
    switch (kind) {
    case VolumeKind::Removable:
        return QStyle::SP_DriveFDIcon;
    case VolumeKind::Network:
        return QStyle::SP_DriveNetIcon;
    case VolumeKind::Optical:
        return QStyle::SP_DriveCDIcon;
    case VolumeKind::Fixed:
    case VolumeKind::RamDisk:
    case VolumeKind::Other:
        break;
    }
    return QStyle::SP_DriveHDIcon;
}

// Climbs from the given folder to the closest ancestor that exists as a folder, stopping at "/".
// An empty argument starts from the process's current folder. For example, "/home/u/gone/x" with
// only "/home/u" present gives "/home/u".
QString nearestExistingFolder(const QString& folder)
{
    QString path =
        QDir::cleanPath(QDir(folder.isEmpty() ? QDir::currentPath() : folder).absolutePath());
    while (!QFileInfo(path).isDir() && path != QLatin1String("/"))
        path = QFileInfo(path).path();
    return path;
}

} // namespace

// The pattern is put into the combo box and the folder is opened before the signals are connected.
// Setting the edit text therefore lists no files for a folder not yet chosen, and setFolder lists
// them exactly once.
dirRENAME::dirRENAME(const QString& folder, const QString& pattern, QWidget* owner,
                     UserDialogs* dialogs)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_dialogs(dialogs)
{
    setWindowTitle(toolName);
    setModal(true);
    setFont(creatorFont());

    buildControls();
    // A pattern already in the preset list is selected; any other text is placed in the editable
    // field as it stands.
    const int known = cmbEXT->findText(pattern);
    if (known >= 0)
        cmbEXT->setCurrentIndex(known);
    else
        cmbEXT->setEditText(pattern);
    setFolder(folder);
    connect(cmbEXT, &QComboBox::editTextChanged, this, &dirRENAME::filREFRESH);
    connect(cmbEXT, &QComboBox::textActivated, this, &dirRENAME::filREFRESH);
    // Choosing a drive opens that drive's root folder; activating a folder list item opens the
    // path stored on that item.
    connect(drv, &QComboBox::currentIndexChanged, this, &dirRENAME::driveChosen);
    connect(pat, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { setFolder(item->data(PathRole).toString()); });
    connect(Command1, &QPushButton::clicked, this, &dirRENAME::renameAll);

    // The filter lets Enter on the focused rename button click it; see eventFilter.
    Command1->installEventFilter(this);
    if (owner)
        placeBelow(owner);
}

void dirRENAME::buildControls()
{
    drv = new QComboBox(this);
    drv->setObjectName(QStringLiteral("drv"));
    // The volume list is kept so that combo index i always matches m_volumes[i], which
    // showDriveOf, driveChosen and fillFolderList all rely on.
    m_volumes = mountedVolumes();
    for (const Volume& volume : m_volumes)
        drv->addItem(style()->standardIcon(driveIcon(volume.kind)), volume.displayText);

    pat = new QListWidget(this);
    pat->setObjectName(QStringLiteral("pat"));
    pat->setItemDelegate(new IndentDelegate(pat));
    pat->setMinimumSize(210, 230);

    cmbEXT = new QComboBox(this);
    cmbEXT->setObjectName(QStringLiteral("cmbEXT"));
    cmbEXT->setEditable(true);
    // NoInsert keeps typed patterns out of the preset list; they are used only as the current
    // text.
    cmbEXT->setInsertPolicy(QComboBox::NoInsert);
    cmbEXT->addItems({QStringLiteral("*.*"), QStringLiteral("*.jpg"), QStringLiteral("*.bmp"),
                      QStringLiteral("*.gif"), QStringLiteral("*.ico"), QStringLiteral("*.doc")});

    fil = new QListWidget(this);
    fil->setObjectName(QStringLiteral("fil"));
    fil->setMinimumSize(210, 230);

    Label1 = new QLabel(QStringLiteral("file prefix:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    txtPRE = new QLineEdit(QStringLiteral("vek_"), this);
    txtPRE->setObjectName(QStringLiteral("txtPRE"));
    Label1->setBuddy(txtPRE);

    Command1 = new QPushButton(QStringLiteral("rename"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    // Enter in the folder list opens a folder; it must never start renaming.
    Command1->setAutoDefault(false);
    Command1->setMinimumWidth(90);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    grid->addWidget(drv, 0, 0);
    grid->addWidget(pat, 1, 0);
    grid->addWidget(cmbEXT, 0, 1);
    grid->addWidget(fil, 1, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Label1);
    bottom->addWidget(txtPRE, 1);
    bottom->addSpacing(24);
    bottom->addWidget(Command1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(10);
    layout->addLayout(grid);
    layout->addLayout(bottom);
    // SetFixedSize holds the dialog at its layout's size hint, so the window cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(drv, pat);
    setTabOrder(pat, cmbEXT);
    setTabOrder(cmbEXT, fil);
    setTabOrder(fil, txtPRE);
    setTabOrder(txtPRE, Command1);
}

void dirRENAME::placeBelow(QWidget* owner)
{
    QWidget* window = owner->window();
    // Places the dialog 144 twips right of and below the outer top-left corner of the owner's
    // window, converted with that window's own pixel scale.
    move(window->frameGeometry().topLeft() +
         QPoint(twips::toPixelsX(window, 144), twips::toPixelsY(window, 144)));
}

// Every change of folder passes through here in this order: first make the folder an existing one,
// then update the drive box, the folder list and the file list. The order matters because
// fillFolderList reads the drive box's current index.
void dirRENAME::setFolder(const QString& folder)
{
    m_folder = nearestExistingFolder(folder);
    showDriveOf(m_folder);
    fillFolderList();
    filREFRESH();
}

void dirRENAME::showDriveOf(const QString& folder)
{
    if (m_volumes.isEmpty())
        return;
    const Volume volume = volumeOf(m_volumes, folder);
    const auto it = std::find_if(m_volumes.cbegin(), m_volumes.cend(),
                                 [&](const Volume& v) { return v.rootPath == volume.rootPath; });
    // The blocker keeps this index change from reaching driveChosen, which would otherwise reopen
    // the drive's root instead of the chosen folder.
    const QSignalBlocker quiet(drv);
    drv->setCurrentIndex(int(it - m_volumes.cbegin()));
}

void dirRENAME::driveChosen(int index)
{
    // Ignores out-of-range indexes, such as -1 from an empty combo box.
    if (index >= 0 && index < m_volumes.size())
        setFolder(m_volumes.at(index).rootPath);
}

void dirRENAME::fillFolderList()
{
    QString root = QStringLiteral("/");
    const int drive = drv->currentIndex();
    // The chain is cut at the drive's root only when the open folder lies under that root;
    // otherwise it runs all the way up to "/".
    if (drive >= 0 && drive < m_volumes.size() &&
        QString(m_folder + u'/').startsWith(m_volumes.at(drive).rootPath))
        root = QDir::cleanPath(m_volumes.at(drive).rootPath);

    QStringList chain; // root first, the open folder last
    // For example, folder "/media/usb/pics" on drive root "/media/usb" gives the chain
    // "/media/usb", "/media/usb/pics". The first row shows the full root path, later rows show
    // only the folder name, and subfolders follow at depth 2.
    for (QString path = m_folder;; path = QFileInfo(path).path()) {
        chain.prepend(path);
        if (path == root || path == QLatin1String("/"))
            break;
    }

    pat->clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    int depth = 0;
    for (const QString& path : chain) {
        auto* item = new QListWidgetItem(open, depth == 0 ? path : QFileInfo(path).fileName(), pat);
        item->setData(PathRole, path);
        item->setData(DepthRole, depth++);
    }
    // This is the row of the open folder (the last chain entry); it is selected and scrolled into
    // view below.
    const int current = pat->count() - 1;

    QStringList subfolders = QDir(m_folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(subfolders.begin(), subfolders.end(), fileNameLess);
    // At the root the base is empty, so subfolder paths become "/name" rather than "//name".
    const QString base = m_folder == QLatin1String("/") ? QString() : m_folder;
    for (const QString& name : subfolders) {
        auto* item = new QListWidgetItem(closed, name, pat);
        item->setData(PathRole, QString(base + u'/' + name));
        item->setData(DepthRole, depth);
    }
    pat->setCurrentRow(current);
    pat->scrollToItem(pat->item(current));
}

void dirRENAME::filREFRESH()
{
    // m_files keeps the names exactly as listed in the file list; renameAll plans the renaming
    // from it.
    m_files.clear();
    for (const FolderFile& file : listFolderFiles(m_folder, cmbEXT->currentText()))
        m_files.append(file.name);
    fil->clear();
    fil->addItems(m_files);
}

void dirRENAME::renameAll()
{
    // With no files listed, nothing is asked and no message is shown.
    if (m_files.isEmpty())
        return;
    if (!m_dialogs->ask(this, QMessageBox::Question, QStringLiteral("WARNING!"),
                        QStringLiteral("Do you want to rename all files in selected folder?"),
                        UserDialogs::Buttons::YesNo))
        return;

    BusyPointer busy;
    // The list as shown when the question was answered; it is not read again
    // while renaming.
    const RenamePlan plan = planRename(m_folder, m_files, txtPRE->text());
    // A plan that reports an error is never applied; the result then stays default-built, and only
    // plan.error is reported.
    const RenameResult result = plan.error.isEmpty() ? applyRename(plan) : RenameResult{};
    // The file list is read again so it shows the new names. The pointer is released before the
    // message box, so the box does not appear under the wait pointer.
    filREFRESH();
    busy.release();

    QString text;
    if (!plan.error.isEmpty())
        text = QStringLiteral("Nothing was renamed: ") + plan.error + u'.';
    else if (!result.ok)
        text = QStringLiteral("Renaming failed: ") + result.error;
    else
        text = QStringLiteral("Done!");
    m_dialogs->tell(this, QMessageBox::Warning, toolName, text);
}

bool dirRENAME::eventFilter(QObject* watched, QEvent* event)
{
    // The rename button is no default button (see buildControls), so Enter
    // on it would do nothing; Esc anywhere is the dialog's own (reject).
    if (watched == Command1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Command1->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
