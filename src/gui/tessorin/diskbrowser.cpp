// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/tessorin/diskbrowser.h"
#include "core/lang/tessorintexts.h"

#include "core/browser/filelist.h"
#include "gui/tessorin/browserpictures.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QStandardPaths>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include <dirent.h>
#include <sys/stat.h>

namespace {

// Picture keys for folders (closed while not selected, open while selected) and for the pictures
// that files fall back to when the desktop offers none.
const QString FolderImage = QStringLiteral("b_fold");
const QString OpenFolderImage = QStringLiteral("b_foldopen");
const QString DocumentImage = QStringLiteral("a_doc__");
const QString ProgramImage = QStringLiteral("a_prg__");

// The tree view with the keyboard habits of the control: Enter acts on the
// node as a double-click does, and moving the selection with the keys is
// reported so the host learns of it as of a click.
class BrowserTree : public QTreeWidget
{
    Q_OBJECT
public:
    using QTreeWidget::QTreeWidget;

signals:
    // enterPressed carries the current item, which may be null; doubleClickNode returns at once on
    // null.
    void enterPressed(QTreeWidgetItem* item);
    void movedByKeyboard(QTreeWidgetItem* item);

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            event->accept(); // not on to the host window's default button
            emit enterPressed(currentItem());
            return;
        }
        // The current item before the key is compared with the one after, so only keys that really
        // move the selection to an item report a move.
        QTreeWidgetItem* before = currentItem();
        QTreeWidget::keyPressEvent(event);
        if (currentItem() != before && currentItem())
            emit movedByKeyboard(currentItem());
    }

    // The one column is as wide as its longest name (a horizontal scroll bar
    // for long ones) and never narrower than the view, so a selected row is
    // highlighted across the whole tree.
    void resizeEvent(QResizeEvent* event) override
    {
        QTreeWidget::resizeEvent(event);
        header()->setMinimumSectionSize(viewport()->width());
    }
};

// Returns the login name from USER, then LOGNAME, else the last part of the home path; for
// example, "/home/user" gives "user".
QString userName()
{
    for (const char* variable : {"USER", "LOGNAME"}) {
        const QString name = qEnvironmentVariable(variable);
        if (!name.isEmpty())
            return name;
    }
    return QDir(QDir::homePath()).dirName();
}

// cleanPath drops a trailing slash except on the root, and an empty path becomes "/".
QString withoutTrailingSlash(const QString& path)
{
    QString clean = QDir::cleanPath(path);
    return clean.isEmpty() ? QStringLiteral("/") : clean;
}

// The user's documents folder (the XDG user folder), the home folder when it does not exist.
QString documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return withoutTrailingSlash(documents);
    return withoutTrailingSlash(QDir::homePath());
}

// The folder the user shares with others (the XDG public folder); it may be missing.
QString sharedDocumentsFolder()
{
    // When the system gives no public folder, "Public" under the home folder is used, whether it
    // exists or not.
    QString shared = QStandardPaths::writableLocation(QStandardPaths::PublicShareLocation);
    if (shared.isEmpty())
        shared = QDir::homePath() + QStringLiteral("/Public");
    return withoutTrailingSlash(shared);
}

// Avoids a double slash under the root: ("/", "etc") gives "/etc", and ("/home", "etc") gives
// "/home/etc".
QString joinPath(const QString& folder, const QString& name)
{
    if (folder.endsWith(u'/'))
        return folder + name;
    return folder + u'/' + name;
}

// Returns the text before the last slash: "/home/a" gives "/home", while "/home", a bare "name"
// and "" all give "/".
QString parentFolder(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// Why a folder cannot be listed: the errno of opening it, 0 when it can be.
int folderError(const QString& folder)
{
    // The folder is opened with the C directory calls so the real errno is available for
    // reportError; a failure that leaves errno at 0 is reported as ENOENT.
    const QByteArray native = QFile::encodeName(folder);
    DIR* dir = ::opendir(native.constData());
    if (!dir)
        return errno ? errno : ENOENT;
    ::closedir(dir);
    return 0;
}

// Subfolders a user browses: hidden ones left out, links to folders followed.
QStringList subfolderNames(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
    // Names starting with a dot are dropped here; the rest are ordered with fileNameLess.
    names.removeIf([](const QString& name) { return name.startsWith(u'.'); });
    std::sort(names.begin(), names.end(), fileNameLess);
    return names;
}

// Shift counts 1, Ctrl 2 and Alt 4, ORed together; Shift+Alt gives 5.
int shiftMask(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0) |
           (modifiers & Qt::AltModifier ? 4 : 0);
}

// Left counts 1, right 2 and middle 4; left and right held together give 3.
int buttonMask(Qt::MouseButtons buttons)
{
    return (buttons & Qt::LeftButton ? 1 : 0) | (buttons & Qt::RightButton ? 2 : 0) |
           (buttons & Qt::MiddleButton ? 4 : 0);
}

// An icon drawn at the image list's size that shows `selected` while its node
// is selected, instead of the style's tinted copy of the normal picture.
QIcon steadyIcon(const QIcon& normal, const QIcon& selected)
{
    QIcon icon;
    const QSize side(BrowserPictureSize, BrowserPictureSize);
    // Both 1x and 2x renderings are stored for each mode, so the pictures are sharp on ordinary
    // and on doubled-density screens.
    for (qreal dpr : {1.0, 2.0}) {
        icon.addPixmap(normal.pixmap(side, dpr), QIcon::Normal);
        icon.addPixmap(selected.pixmap(side, dpr), QIcon::Selected);
    }
    return icon;
}

// Restores the pointer however the filling ends.
struct WaitCursor
{
    // Sets the wait pointer for its scope; the destructor pops it again on every way out of
    // fillNode.
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

DiskBrowser::DiskBrowser(QWidget* parent, UserDialogs* dialogs)
    : QWidget(parent), m_dialogs(dialogs)
{
    // The tree is kept as a BrowserTree for connecting its own signals, and as m_tree for
    // everything else.
    auto* tree = new BrowserTree(this);
    m_tree = tree;
    m_tree->setObjectName(QStringLiteral("tvw"));
    m_tree->setColumnCount(1);
    m_tree->setHeaderHidden(true);
    m_tree->setIconSize(QSize(BrowserPictureSize, BrowserPictureSize));
    m_tree->setUniformRowHeights(true);
    m_tree->setExpandsOnDoubleClick(false); // a double-click lists the node anew instead
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_tree->header()->setStretchLastSection(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_tree);

    for (const QString& key : browserPictureKeys())
        m_images.insert(key, browserIcon(key));

    // Clicks and keyboard moves both lead to clickNode; double-clicks and Enter both lead to
    // doubleClickNode.
    connect(m_tree, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { clickNode(item); });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { doubleClickNode(item); });
    connect(tree, &BrowserTree::enterPressed, this,
            [this](QTreeWidgetItem* item) { doubleClickNode(item); });
    connect(tree, &BrowserTree::movedByKeyboard, this,
            [this](QTreeWidgetItem* item) { clickNode(item); });
    connect(m_tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        // The expand arrow lists a node the first time; a double-click lists it anew.
        if (!item->data(0, FilledRole).toBool())
            fillNode(item);
    });

    // Key events reach the tree itself, but mouse events reach its viewport, so both are filtered
    // to pass them on as signals.
    m_tree->installEventFilter(this);
    m_tree->viewport()->installEventFilter(this);

    addTopNodes();
}

DiskBrowser::~DiskBrowser() = default;

void DiskBrowser::addTopNodes()
{
    // Drive nodes come first, in the order of the mounted volumes, followed by the documents
    // folder and the shared folder.
    m_volumes = mountedVolumes();
    QList<QTreeWidgetItem*> top;
    for (const Volume& volume : m_volumes) {
        QString picture = volumeImageKey(volume.kind);
        if (!m_images.contains(picture))
            picture = QStringLiteral("b_hd"); // a volume of a kind without its own picture
        // A drive keeps the same picture whether it is selected or not.
        top.append(makeNode(volume.displayText, volume.rootPath, DriveNode, picture, picture));
    }
    // Translated text with a built-in fallback; %1 is replaced by the login name.
    top.append(makeNode(
        tessorintexts::text("brwDOCUMENTS", QStringLiteral("Documenti - %1")).arg(userName()),
        documentsFolder(), FolderNode, FolderImage, OpenFolderImage));
    top.append(makeNode(tessorintexts::text("brwSHARED", QStringLiteral("Documenti condivisi")),
                        sharedDocumentsFolder(), FolderNode, FolderImage, OpenFolderImage));
    m_tree->addTopLevelItems(top);
}

QString DiskBrowser::nextKeyPrefix()
{
    // Six digits of a running count, "_", and the date-time serial (days since
    // 30 December 1899 with the time as fraction) as "00000.00000": 18 characters.
    // The serial moves in steps of 0.864 s, so it is worked out again only now
    // and then rather than for each of thousands of nodes.
    const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
    // The stamp is worked out again only when none exists yet, when at least 100 ms have passed,
    // or when the clock has gone back.
    if (m_keyStamp.isEmpty() || nowMs - m_keyStampMs >= 100 || nowMs < m_keyStampMs) {
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(nowMs);
        double serial =
            QDate(1899, 12, 30).daysTo(now.date()) + now.time().msecsSinceStartOfDay() / 86400000.0;
        // The serial is rounded to five decimals and wrapped below 100000, so the integer part has
        // at most five digits. arg then zero-pads it to width 11; for example, 452.5 becomes
        // "00452.50000".
        serial = std::fmod(std::round(serial * 100000.0) / 100000.0, 100000.0);
        m_keyStamp = QStringLiteral("%1").arg(serial, 11, 'f', 5, QLatin1Char('0'));
        m_keyStampMs = nowMs;
    }
    // The counter cycles through 1 to 999999: 0 gives 1, and 999999 gives 1 again, so the six
    // digits never overflow.
    m_nodeCounter = m_nodeCounter % 999999 + 1;
    // For example, counter 42 gives "000042_" followed by the stamp.
    return QStringLiteral("%1_").arg(m_nodeCounter, 6, 10, QLatin1Char('0')) + m_keyStamp;
}

QTreeWidgetItem* DiskBrowser::makeNode(const QString& text, const QString& path, NodeKind kind,
                                       const QString& imageKey, const QString& selectedImageKey)
{
    auto* node = new QTreeWidgetItem(QStringList{text});
    // The key is the prefix followed by the path; nodePath recovers the path by dropping the first
    // KeyPrefixLength characters.
    node->setData(0, KeyRole, QString(nextKeyPrefix() + path));
    node->setData(0, KindRole, int(kind));
    node->setData(0, ImageKeyRole, imageKey);
    node->setData(0, SelectedImageKeyRole, selectedImageKey);

    // Icons are built once per pair of pictures and shared by every node that uses that pair.
    const QString pair = imageKey + u'\n' + selectedImageKey;
    auto icon = m_nodeIcons.constFind(pair);
    if (icon == m_nodeIcons.cend())
        icon = m_nodeIcons.insert(
            pair, steadyIcon(m_images.value(imageKey), m_images.value(selectedImageKey)));
    node->setIcon(0, *icon);
    // Drive and folder nodes show an expand arrow before they are listed, so that a first expand
    // can call fillNode.
    if (kind != FileNode)
        node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    return node;
}

QString DiskBrowser::fileImageKey(const QString& fileName, const QString& fullPath)
{
    // Takes the extension in lower case, or the whole name when there is no dot: "Photo.JPG" gives
    // "a_jpg", and "README" gives "a_readme". Names ending in ".exe" get a key with their full
    // path, "a_exe|/path/tool.exe", so each such file has its own entry.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString extension = (dot < 0 ? fileName : fileName.mid(dot + 1)).toLower();
    if (extension == QLatin1String("exe"))
        return QStringLiteral("a_exe|") + fullPath;
    return QStringLiteral("a_") + extension;
}

QString DiskBrowser::fileImage(const QString& fileName, const QString& fullPath)
{
    const QString key = fileImageKey(fileName, fullPath);
    // Built-in pictures and pictures derived earlier are reused without a lookup.
    if (m_images.contains(key))
        return key;
    // The desktop's association by name alone: no file is opened or read.
    static const QMimeDatabase mimeTypes;
    const QMimeType type = mimeTypes.mimeTypeForFile(fullPath, QMimeDatabase::MatchExtension);
    // Takes the theme's icon for the MIME type, falling back to the icon of its generic type.
    QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    if (icon.isNull())
        icon =
            m_images.value(key.startsWith(QLatin1String("a_exe|")) ? ProgramImage : DocumentImage);
    // The derived picture is cached under the key, so later files with the same key skip the
    // lookup; the same picture serves both states.
    m_images.insert(key, steadyIcon(icon, icon));
    return key;
}

QIcon DiskBrowser::image(const QString& key) const
{
    return m_images.value(key);
}

QString DiskBrowser::nodePath(const QTreeWidgetItem* node)
{
    // A null node gives an empty path.
    return node ? node->data(0, KeyRole).toString().mid(KeyPrefixLength) : QString();
}

// Expects a non-null node. A file node gives its parent folder; drive and folder nodes give their
// own path.
QString DiskBrowser::nodeFolder(const QTreeWidgetItem* node) const
{
    const QString path = nodePath(node);
    return node->data(0, KindRole).toInt() == FileNode ? parentFolder(path) : path;
}

void DiskBrowser::resetSelectionValues()
{
    m_currentDrive.clear();
    m_currentFolder.clear();
    m_currentFile.clear();
    m_folderSize = 0;
    m_fileSize = 0;
    m_fileDate = QDateTime();
    m_fileAttributes = 0;
}

void DiskBrowser::clickNode(QTreeWidgetItem* node)
{
    // All values are cleared first, so after a failed click readers see empty values. nodeClicked
    // is emitted on every path, including after an error.
    resetSelectionValues();
    if (node) {
        const QString folder = nodeFolder(node);
        if (const int error = folderError(folder)) {
            reportError(error);
            emit nodeClicked();
            return;
        }
        m_currentDrive = volumeOf(m_volumes, folder).displayText;
        m_currentFolder = folder;
        // The total size of the files that listFolderFiles returns for this folder and the current
        // pattern.
        m_folderSize = totalSize(listFolderFiles(folder, m_pattern));

        if (node->data(0, KindRole).toInt() == FileNode) {
            const QString path = nodePath(node);
            struct stat st
            {
            };
            // A failing stat is reported with its errno, and the file values stay cleared.
            if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
                const int error = errno;
                reportError(error);
                emit nodeClicked();
                return;
            }
            m_currentFile = path;
            m_fileSize = qint64(st.st_size);
            // Seconds and nanoseconds of the modification time are combined into milliseconds; 10
            // s and 250000000 ns give 10250 ms.
            m_fileDate = QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 +
                                                        st.st_mtim.tv_nsec / 1000000);
            int attributes = 0;
            // ReadOnly is set when the owner lacks the write bit, and Hidden when the name starts
            // with a dot. Directory or Archive follows the file type; other types, such as
            // devices, get neither.
            if (!(st.st_mode & S_IWUSR))
                attributes |= AttrReadOnly;
            if (QFileInfo(path).fileName().startsWith(u'.'))
                attributes |= AttrHidden;
            if (S_ISDIR(st.st_mode))
                attributes |= AttrDirectory;
            else if (S_ISREG(st.st_mode))
                attributes |= AttrArchive;
            m_fileAttributes = attributes;
        }
    }
    emit nodeClicked();
}

void DiskBrowser::reportError(int number)
{
    // The message is the system's text for the number, a line break, and then the number in
    // brackets after a tab.
    m_dialogs->tell(this, QMessageBox::Information,
                    tessorintexts::text("brwERRORmt", QStringLiteral("Error")),
                    qt_error_string(number) + QStringLiteral("\r\n(") +
                        tessorintexts::text("brwERRORms", QStringLiteral("number:")) +
                        QStringLiteral(" \t") + QString::number(number) + u')');
}

void DiskBrowser::doubleClickNode(QTreeWidgetItem* node)
{
    if (!node)
        return;
    // A file is handed to the dialogs object for opening only when m_runOnDoubleClick is set; any
    // other node is listed anew. nodeDoubleClicked is emitted in both cases.
    if (node->data(0, KindRole).toInt() == FileNode) {
        if (m_runOnDoubleClick)
            m_dialogs->open(nodePath(node));
    } else {
        fillNode(node);
    }
    emit nodeDoubleClicked();
}

// Lists a drive or folder node on request; file nodes and null are ignored.
void DiskBrowser::expandNode(QTreeWidgetItem* node)
{
    if (node && node->data(0, KindRole).toInt() != FileNode)
        fillNode(node);
}

// Replaces the node's children each time it is called, with subfolders first and then, unless only
// folders are wanted, the files matching m_pattern.
void DiskBrowser::fillNode(QTreeWidgetItem* node)
{
    const QString folder = nodeFolder(node);
    WaitCursor wait;
    // Updates are off while children are built, so the tree repaints only once at the end.
    m_tree->setUpdatesEnabled(false);

    // The old children are deleted, so any pointers kept to them become invalid.
    qDeleteAll(node->takeChildren());

    QList<QTreeWidgetItem*> children;
    for (const QString& name : subfolderNames(folder))
        children.append(
            makeNode(name, joinPath(folder, name), FolderNode, FolderImage, OpenFolderImage));
    if (!m_onlyFolders) {
        const QList<FolderFile> files = listFolderFiles(folder, m_pattern);
        children.reserve(children.size() + files.size());
        for (const FolderFile& file : files) {
            const QString path = joinPath(folder, file.name);
            const QString picture = fileImage(file.name, path);
            children.append(makeNode(file.name, path, FileNode, picture, picture));
        }
    }
    node->addChildren(children);
    // FilledRole is set before setExpanded, so the itemExpanded handler sees the node as listed
    // and does not list it again.
    node->setData(0, FilledRole, true);
    // A folder with nothing to show loses its expand arrow.
    node->setChildIndicatorPolicy(children.isEmpty() ? QTreeWidgetItem::DontShowIndicator
                                                     : QTreeWidgetItem::ShowIndicator);
    if (!children.isEmpty())
        node->setExpanded(true);

    m_tree->setUpdatesEnabled(true);
    if (!children.isEmpty())
        m_tree->scrollToItem(children.first());
}

bool DiskBrowser::showPath(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    // The target is made absolute and cleaned, so it can be compared with the drives' root paths.
    const QString target = withoutTrailingSlash(info.absoluteFilePath());
    // The added slash lets a target equal to a mount point match a root path that ends in a slash.
    const QString targetWithSlash = target.endsWith(u'/') ? target : target + u'/';

    // The drive node of the volume with the longest mount point holding the path.
    QTreeWidgetItem* node = nullptr;
    QString root;
    // When "/" and "/media/usb/" both hold the target "/media/usb/a", the longer root wins.
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = m_tree->topLevelItem(i);
        if (top->data(0, KindRole).toInt() != DriveNode)
            continue;
        const QString rootPath = nodePath(top);
        if (targetWithSlash.startsWith(rootPath) && rootPath.size() > root.size()) {
            node = top;
            root = rootPath;
        }
    }
    if (!node)
        return false;

    bool reached = true;
    // The remaining parts are matched against child node texts, one level at a time.
    for (const QString& part : target.mid(root.size()).split(u'/', Qt::SkipEmptyParts)) {
        auto findChild = [&]() -> QTreeWidgetItem* {
            for (int i = 0; i < node->childCount(); ++i) {
                if (node->child(i)->text(0) == part)
                    return node->child(i);
            }
            return nullptr;
        };
        const bool wasFilled = node->data(0, FilledRole).toBool();
        if (!wasFilled)
            fillNode(node);
        QTreeWidgetItem* child = findChild();
        if (!child && wasFilled) { // listed before the part appeared
            fillNode(node);
            child = findChild();
        }
        // On a missing part the walk stops; the deepest node reached is still selected and
        // clicked, and false is returned.
        if (!child) {
            reached = false;
            break;
        }
        node->setExpanded(true);
        node = child;
    }
    m_tree->setCurrentItem(node);
    m_tree->scrollToItem(node);
    // clickNode updates the selection values and emits nodeClicked, just as a user click would.
    clickNode(node);
    return reached;
}

bool DiskBrowser::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tree) {
        // Key signals fire before the tree handles the key, including Enter. characterTyped
        // carries the first UTF-16 unit of the typed text.
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            emit keyPressed(key->key(), shiftMask(key->modifiers()));
            if (!key->text().isEmpty())
                emit characterTyped(key->text().at(0).unicode());
        } else if (event->type() == QEvent::KeyRelease) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Auto-repeated releases are not reported, so one held key gives one release.
            if (!key->isAutoRepeat())
                emit keyReleased(key->key(), shiftMask(key->modifiers()));
        }
    } else if (watched == m_tree->viewport()) {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
            type == QEvent::MouseMove) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // The position is mapped from the viewport to this widget's coordinates.
            const QPoint at = m_tree->viewport()->mapTo(this, mouse->position().toPoint());
            const int shift = shiftMask(mouse->modifiers());
            // Press and release report the one button that changed; a move reports all buttons
            // held.
            if (type == QEvent::MouseButtonPress)
                emit mousePressed(buttonMask(mouse->button()), shift, at.x(), at.y());
            else if (type == QEvent::MouseButtonRelease)
                emit mouseReleased(buttonMask(mouse->button()), shift, at.x(), at.y());
            else
                emit mouseMoved(buttonMask(mouse->buttons()), shift, at.x(), at.y());
        }
    }
    // Every event is passed on; the filter only reports events and never consumes them.
    return QWidget::eventFilter(watched, event);
}

bool DiskBrowser::onlyFolders() const
{
    return m_onlyFolders;
}

void DiskBrowser::setOnlyFolders(bool on)
{
    // Takes effect only for nodes listed afterwards; nodes already listed keep their children
    // until they are filled again.
    m_onlyFolders = on;
}

bool DiskBrowser::runOnDoubleClick() const
{
    return m_runOnDoubleClick;
}

void DiskBrowser::setRunOnDoubleClick(bool on)
{
    m_runOnDoubleClick = on;
}

QString DiskBrowser::pattern() const
{
    return m_pattern;
}

void DiskBrowser::setPattern(const QString& pattern)
{
    // Also used by clickNode for the folder size, and by fillNode for the files listed.
    m_pattern = pattern;
}

QString DiskBrowser::currentDrive() const
{
    return m_currentDrive;
}

QString DiskBrowser::currentFolder() const
{
    return m_currentFolder;
}

QString DiskBrowser::currentFile() const
{
    return m_currentFile;
}

qint64 DiskBrowser::folderSize() const
{
    return m_folderSize;
}

qint64 DiskBrowser::fileSize() const
{
    return m_fileSize;
}

QDateTime DiskBrowser::fileDate() const
{
    return m_fileDate;
}

int DiskBrowser::fileAttributes() const
{
    return m_fileAttributes;
}

QVariant DiskBrowser::startFolder() const
{
    return m_startFolder;
}

void DiskBrowser::setStartFolder(const QVariant& value)
{
    m_startFolder = value;
}

int DiskBrowser::borderStyle() const
{
    return m_borderStyle;
}

void DiskBrowser::setBorderStyle(int style)
{
    m_borderStyle = style;
    // Style 0 removes the frame; any other value gives a styled panel.
    m_tree->setFrameShape(style == 0 ? QFrame::NoFrame : QFrame::StyledPanel);
}

bool DiskBrowser::hasPath(const QString& path) const
{
    // True for any existing file or folder; false for an empty path.
    return !path.isEmpty() && QFileInfo::exists(path);
}

bool DiskBrowser::hasReadableFile(const QString& path) const
{
    if (path.isEmpty())
        return false;
    struct stat st
    {
    };
    // True when stat succeeds on the path and it is not a folder, so any existing file of another
    // type also counts.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISDIR(st.st_mode);
}

QTreeWidget* DiskBrowser::treeView() const
{
    return m_tree;
}

#include "diskbrowser.moc"
