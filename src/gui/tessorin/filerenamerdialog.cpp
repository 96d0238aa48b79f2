// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/tessorin/filerenamerdialog.h"
#include "core/lang/tessorintexts.h"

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

// Gives the title from the texts table, with "files renamer" when the table has no entry; it is
// used both as the window title and as the caption of the closing message.
QString toolName()
{
    return tessorintexts::text("renTITLE", QStringLiteral("files renamer"));
}

// PathRole holds the full folder path that activating the item passes to setFolder. DepthRole
// holds the item's indent step, which IndentDelegate reads.
constexpr int PathRole = Qt::UserRole;
constexpr int DepthRole = Qt::UserRole + 1;

// The folder list shows the path from the drive's root down to the open
// folder, then the open folder's subfolders, each a step further right.
class IndentDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Shifts only the rectangle that the default painting gets, so the icon and text start further
    // right while the selection still spans the row.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyleOptionViewItem shifted(option);
        shifted.rect.adjust(indentOf(index), 0, 0, 0);
        QStyledItemDelegate::paint(painter, shifted, index);
    }

    // Adds the same indent to the width, so text pushed right is not clipped and the list's
    // horizontal scrolling accounts for it.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.rwidth() += indentOf(index);
        return size;
    }

private:
    // Twelve pixels per step: depth 3 gives 36 px. An item without DepthRole reads as 0 and is not
    // shifted.
    static int indentOf(const QModelIndex& index) { return index.data(DepthRole).toInt() * 12; }
};

// Restores the pointer however the work ends.
class BusyPointer
{
public:
    // Sets the wait pointer on construction. release restores it once; m_on keeps a later release
    // or the destructor from popping a second override. Copying is deleted so that two objects can
    // never restore the same override.
    BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { release(); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
    void release()
    {
        if (m_on)
            QApplication::restoreOverrideCursor();
        m_on = false;
    }

private:
    bool m_on = true;
};

// Fixed, RAM-disk and other volumes fall through the switch to the hard-disk picture.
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

// An empty folder means the working folder. The path is made absolute and cleaned, then parents
// are taken until one is a directory. For example, "/home/u/pics/gone/deeper" gives "/home/u/pics"
// when only that exists. The "/" test ends the walk at the top.
QString nearestExistingFolder(const QString& folder)
{
    QString path =
        QDir::cleanPath(QDir(folder.isEmpty() ? QDir::currentPath() : folder).absolutePath());
    while (!QFileInfo(path).isDir() && path != QLatin1String("/"))
        path = QFileInfo(path).path();
    return path;
}

} // namespace

// The pattern is put in the box before the signals are connected, and setFolder lists the folder
// itself. So setting the pattern never lists files while m_folder is still empty.
FileRenamerDialog::FileRenamerDialog(const QString& folder, const QString& pattern, QWidget* owner,
                                     UserDialogs* dialogs)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_dialogs(dialogs)
{
    setWindowTitle(toolName());
    setModal(true);
    setFont(creatorFont());

    buildControls();
    // An exact match selects the listed entry; any other pattern is typed into the editable box.
    const int known = m_patternCombo->findText(pattern);
    if (known >= 0)
        m_patternCombo->setCurrentIndex(known);
    else
        m_patternCombo->setEditText(pattern);
    setFolder(folder);
    connect(m_patternCombo, &QComboBox::editTextChanged, this, &FileRenamerDialog::refreshFileList);
    connect(m_patternCombo, &QComboBox::textActivated, this, &FileRenamerDialog::refreshFileList);
    // Changes made in code go through showDriveOf, which blocks this signal. Only the user's
    // choice of drive reaches driveChosen.
    connect(m_driveCombo, &QComboBox::currentIndexChanged, this, &FileRenamerDialog::driveChosen);
    // Activation comes from a double-click or Enter. A chain item opens that ancestor; a subfolder
    // item opens that subfolder.
    connect(m_folderList, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { setFolder(item->data(PathRole).toString()); });
    connect(m_renameButton, &QPushButton::clicked, this, &FileRenamerDialog::renameAll);

    // Lets Enter on the focused rename button press it (see eventFilter).
    m_renameButton->installEventFilter(this);
    if (owner)
        placeBelow(owner);
}

void FileRenamerDialog::buildControls()
{
    m_driveCombo = new QComboBox(this);
    m_driveCombo->setObjectName(QStringLiteral("drv"));
    // The combo's rows are added in m_volumes order, so a combo index is an index into m_volumes.
    // driveChosen, showDriveOf and fillFolderList all rely on this.
    m_volumes = mountedVolumes();
    for (const Volume& volume : m_volumes)
        m_driveCombo->addItem(style()->standardIcon(driveIcon(volume.kind)), volume.displayText);

    m_folderList = new QListWidget(this);
    m_folderList->setObjectName(QStringLiteral("pat"));
    m_folderList->setItemDelegate(new IndentDelegate(m_folderList));
    m_folderList->setMinimumSize(210, 230);

    m_patternCombo = new QComboBox(this);
    m_patternCombo->setObjectName(QStringLiteral("cmbEXT"));
    m_patternCombo->setEditable(true);
    // Typed patterns are used but never added to the list.
    m_patternCombo->setInsertPolicy(QComboBox::NoInsert);
    m_patternCombo->addItems({QStringLiteral("*.*"), QStringLiteral("*.jpg"),
                              QStringLiteral("*.bmp"), QStringLiteral("*.gif"),
                              QStringLiteral("*.ico"), QStringLiteral("*.doc")});

    m_fileList = new QListWidget(this);
    m_fileList->setObjectName(QStringLiteral("fil"));
    m_fileList->setMinimumSize(210, 230);

    m_prefixLabel =
        new QLabel(tessorintexts::text("renPREFIX", QStringLiteral("file prefix:")), this);
    m_prefixLabel->setObjectName(QStringLiteral("Label1"));
    m_prefixEdit = new QLineEdit(QStringLiteral("vek_"), this);
    m_prefixEdit->setObjectName(QStringLiteral("txtPRE"));
    // The label's mnemonic, if its text carries one, moves the focus to the prefix box.
    m_prefixLabel->setBuddy(m_prefixEdit);

    m_renameButton =
        new QPushButton(tessorintexts::text("renRENAME", QStringLiteral("rename")), this);
    m_renameButton->setObjectName(QStringLiteral("Command1"));
    // Enter in the folder list opens a folder; it must never start renaming.
    m_renameButton->setAutoDefault(false);
    m_renameButton->setMinimumWidth(90);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    grid->addWidget(m_driveCombo, 0, 0);
    grid->addWidget(m_folderList, 1, 0);
    grid->addWidget(m_patternCombo, 0, 1);
    grid->addWidget(m_fileList, 1, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_prefixLabel);
    bottom->addWidget(m_prefixEdit, 1);
    bottom->addSpacing(24);
    bottom->addWidget(m_renameButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(10);
    layout->addLayout(grid);
    layout->addLayout(bottom);
    // The dialog takes its layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(m_driveCombo, m_folderList);
    setTabOrder(m_folderList, m_patternCombo);
    setTabOrder(m_patternCombo, m_fileList);
    setTabOrder(m_fileList, m_prefixEdit);
    setTabOrder(m_prefixEdit, m_renameButton);
}

void FileRenamerDialog::placeBelow(QWidget* owner)
{
    // Offsets 144 twips (a tenth of an inch, about 10 px at 96 dpi) right and down from the owner
    // window's frame corner.
    QWidget* window = owner->window();
    move(window->frameGeometry().topLeft() +
         QPoint(twips::toPixelsX(window, 144), twips::toPixelsY(window, 144)));
}

void FileRenamerDialog::setFolder(const QString& folder)
{
    // The drive must be shown before fillFolderList, because that function reads the combo's
    // current row to find where the chain of parents starts.
    m_folder = nearestExistingFolder(folder);
    showDriveOf(m_folder);
    fillFolderList();
    refreshFileList();
}

// With no volumes the combo is left as it is. The signal blocker keeps driveChosen from running,
// which would reset the folder to the drive's root.
void FileRenamerDialog::showDriveOf(const QString& folder)
{
    if (m_volumes.isEmpty())
        return;
    const Volume volume = volumeOf(m_volumes, folder);
    const auto it = std::find_if(m_volumes.cbegin(), m_volumes.cend(),
                                 [&](const Volume& v) { return v.rootPath == volume.rootPath; });
    const QSignalBlocker quiet(m_driveCombo);
    m_driveCombo->setCurrentIndex(int(it - m_volumes.cbegin()));
}

// Guards against -1 and any row without a volume.
void FileRenamerDialog::driveChosen(int index)
{
    if (index >= 0 && index < m_volumes.size())
        setFolder(m_volumes.at(index).rootPath);
}

void FileRenamerDialog::fillFolderList()
{
    QString root = QStringLiteral("/");
    const int drive = m_driveCombo->currentIndex();
    // Appending "/" lets the drive's root itself match: folder "/media/usb" becomes "/media/usb/",
    // which starts with the root "/media/usb/". cleanPath then drops the final "/" so the root
    // compares equal to the paths in the chain.
    if (drive >= 0 && drive < m_volumes.size() &&
        QString(m_folder + u'/').startsWith(m_volumes.at(drive).rootPath))
        root = QDir::cleanPath(m_volumes.at(drive).rootPath);

    QStringList chain; // root first, the open folder last
    // Prepends each parent until it reaches the root. For "/media/usb/a/b" under root "/media/usb"
    // the chain is "/media/usb", "/media/usb/a", "/media/usb/a/b". A folder outside the root stops
    // at "/".
    for (QString path = m_folder;; path = QFileInfo(path).path()) {
        chain.prepend(path);
        if (path == root || path == QLatin1String("/"))
            break;
    }

    m_folderList->clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    int depth = 0;
    for (const QString& path : chain) {
        // The top item shows its full path and the others show only their name. Each item is one
        // step deeper than the one before.
        auto* item =
            new QListWidgetItem(open, depth == 0 ? path : QFileInfo(path).fileName(), m_folderList);
        item->setData(PathRole, path);
        item->setData(DepthRole, depth++);
    }
    // The last chain row is the open folder; it is selected once the subfolders are added.
    const int current = m_folderList->count() - 1;

    // The subfolders are sorted by fileNameLess and share the depth after the chain's last item.
    // base is empty at "/", so children become "/name" and not "//name".
    QStringList subfolders = QDir(m_folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(subfolders.begin(), subfolders.end(), fileNameLess);
    const QString base = m_folder == QLatin1String("/") ? QString() : m_folder;
    for (const QString& name : subfolders) {
        auto* item = new QListWidgetItem(closed, name, m_folderList);
        item->setData(PathRole, QString(base + u'/' + name));
        item->setData(DepthRole, depth);
    }
    m_folderList->setCurrentRow(current);
    m_folderList->scrollToItem(m_folderList->item(current));
}

// m_files and the visible list hold the same names in the same order. renameAll plans from
// m_files, so it renames exactly what is shown.
void FileRenamerDialog::refreshFileList()
{
    m_files.clear();
    for (const FolderFile& file : listFolderFiles(m_folder, m_patternCombo->currentText()))
        m_files.append(file.name);
    m_fileList->clear();
    m_fileList->addItems(m_files);
}

// An empty list returns without asking. If the user answers No, nothing changes.
void FileRenamerDialog::renameAll()
{
    if (m_files.isEmpty())
        return;
    if (!m_dialogs->ask(this, QMessageBox::Question,
                        tessorintexts::text("renASKmt", QStringLiteral("WARNING!")),
                        tessorintexts::text("renASKms", QStringLiteral("Do you want to rename "
                                                                       "all files in selected "
                                                                       "folder?")),
                        UserDialogs::Buttons::YesNo))
        return;

    BusyPointer busy;
    // The list as shown when the question was answered; it is not read again
    // while renaming.
    const RenamePlan plan = planRename(m_folder, m_files, m_prefixEdit->text());
    // applyRename runs only for a plan without an error. Otherwise the default result is never
    // read, because the message branches on plan.error first.
    const RenameResult result = plan.error.isEmpty() ? applyRename(plan) : RenameResult{};
    // Re-reading shows the new names, or whatever is on disk after a partial failure. release
    // comes before the message so the pointer is normal while it shows.
    refreshFileList();
    busy.release();

    // A rename that worked is news, not a warning.
    QMessageBox::Icon icon = QMessageBox::Warning;
    QString text;
    // Three outcomes: refused before anything changed, failed while renaming, or done.
    if (!plan.error.isEmpty()) {
        text = tessorintexts::text("renNOTHING", QStringLiteral("Nothing was renamed:")) + u' ' +
               plan.error + u'.';
    } else if (!result.ok) {
        text = tessorintexts::text("renFAILED", QStringLiteral("Renaming failed:")) + u' ' +
               result.error;
    } else {
        text = tessorintexts::text("renDONE", QStringLiteral("Done!"));
        icon = QMessageBox::Information;
    }
    m_dialogs->tell(this, icon, toolName(), text);
}

bool FileRenamerDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The rename button is no default button (see buildControls), so Enter
    // on it would do nothing; Esc anywhere is the dialog's own (reject).
    if (watched == m_renameButton && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // click() emits clicked, so Enter still goes through renameAll's question. Returning
            // true keeps the key from the dialog.
            m_renameButton->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
