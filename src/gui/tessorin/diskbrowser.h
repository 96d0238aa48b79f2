// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The disk browser control: one tree of the mounted volumes, the user's two
// document folders, their folders and (optionally) files, filled lazily as
// nodes are expanded; it tells its host which volume, folder and file are
// selected and how many bytes the folder's matching files hold.

#include "core/browser/volumes.h"
#include "gui/common/userdialogs.h"

#include <QDateTime>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>

class QTreeWidget;
class QTreeWidgetItem;

class DiskBrowser : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool onlyFolders READ onlyFolders WRITE setOnlyFolders)
    Q_PROPERTY(bool runOnDoubleClick READ runOnDoubleClick WRITE setRunOnDoubleClick)
    Q_PROPERTY(QString pattern READ pattern WRITE setPattern)
    Q_PROPERTY(QString currentDrive READ currentDrive)
    Q_PROPERTY(QString currentFolder READ currentFolder)
    Q_PROPERTY(QString currentFile READ currentFile)
    Q_PROPERTY(qint64 folderSize READ folderSize)
    Q_PROPERTY(qint64 fileSize READ fileSize)
    Q_PROPERTY(QDateTime fileDate READ fileDate)
    Q_PROPERTY(int fileAttributes READ fileAttributes)
    Q_PROPERTY(QVariant startFolder READ startFolder WRITE setStartFolder)
    Q_PROPERTY(int borderStyle READ borderStyle WRITE setBorderStyle)
public:
    enum NodeKind
    {
        DriveNode,
        FolderNode,
        FileNode
    };

    // Data the tree's items carry besides their text.
    enum Role
    {
        KeyRole = Qt::UserRole, // unique prefix + path
        KindRole,               // NodeKind
        ImageKeyRole,           // image-list key
        SelectedImageKeyRole,   // image-list key while selected
        FilledRole              // true once the node's children were listed
    };

    // Length of the unique part in front of the path in every key.
    static constexpr int KeyPrefixLength = 18;

    // File attribute bits of fileAttributes, as file lists of old report them.
    enum FileAttribute
    {
        AttrReadOnly = 1, // the owner may not write the file
        AttrHidden = 2,   // the name begins with "."
        AttrDirectory = 16,
        AttrArchive = 32 // every regular file (Linux keeps no archive flag)
    };

    // A failure of the click handling is told through `dialogs` (an
    // information box "Error" with the system's description and errno), and a
    // file run on double-click is opened through it.
    explicit DiskBrowser(QWidget* parent = nullptr, UserDialogs* dialogs = &UserDialogs::system());
    ~DiskBrowser() override;

    // List only folders when expanding [true].
    bool onlyFolders() const;
    void setOnlyFolders(bool on);
    // A double-click (or Enter) on a file opens it [false].
    bool runOnDoubleClick() const;
    void setRunOnDoubleClick(bool on);
    // Which files are listed and counted: "*.jpg", several joined by ";" ["*.*"].
    QString pattern() const;
    void setPattern(const QString& pattern);

    // The selection, recomputed at every click. currentDrive is the volume as the
    // tree names it; currentFolder the folder (a volume's root keeps its final "/");
    // currentFile the selected file, empty for a folder or volume.
    QString currentDrive() const;
    QString currentFolder() const;
    QString currentFile() const;
    qint64 folderSize() const;
    qint64 fileSize() const;
    QDateTime fileDate() const;
    int fileAttributes() const;

    // Kept for the host; not used by the control.
    QVariant startFolder() const;
    void setStartFolder(const QVariant& value);

    // 0 no frame, anything else a sunken panel [1].
    int borderStyle() const;
    void setBorderStyle(int style);

    // A folder or file of that name exists (links followed).
    bool hasPath(const QString& path) const;
    // A file whose length can be read.
    bool hasReadableFile(const QString& path) const;

    // Opens the tree from the volume holding `path` down to it, listing each
    // level not listed yet, selects the node and handles it as a click (Click is
    // raised). False when the path does not exist, or when a part of it is not
    // shown in the tree (hidden, or filtered out by Pattern or onlyFolders): the
    // deepest node reached is then selected and clicked.
    bool showPath(const QString& path);

    // Lists a drive or folder node's children anew, replacing the old ones, as a
    // double-click does. Nothing for a file node.
    void expandNode(QTreeWidgetItem* node);

    // A host that has its own dialogs hands them on to the control.
    void setDialogs(UserDialogs* dialogs) { m_dialogs = dialogs; }

    // The picture of an image-list key ("b_fold", "a_jpg" ...); null when the
    // key was never added.
    QIcon image(const QString& key) const;
    // The image-list key of a file: "a_" + its extension in lower case (the whole
    // name without a "."), for programs "a_exe|" + the full path.
    static QString fileImageKey(const QString& fileName, const QString& fullPath);
    // The node's path: its key without the unique prefix.
    static QString nodePath(const QTreeWidgetItem* node);

    QTreeWidget* treeView() const;

signals:
    void nodeClicked();
    void nodeDoubleClicked();
    // The tree's own key and mouse events, passed on. Key codes are Qt's;
    // shift is 1 Shift, 2 Ctrl, 4 Alt; button is 1 left, 2 right, 4 middle;
    // x and y are pixels in the control.
    void keyPressed(int keyCode, int shift);
    void characterTyped(int character);
    void keyReleased(int keyCode, int shift);
    void mousePressed(int button, int shift, int x, int y);
    void mouseMoved(int button, int shift, int x, int y);
    void mouseReleased(int button, int shift, int x, int y);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addTopNodes();
    QTreeWidgetItem* makeNode(const QString& text, const QString& path, NodeKind kind,
                              const QString& imageKey, const QString& selectedImageKey);
    QString nextKeyPrefix();
    QString fileImage(const QString& fileName, const QString& fullPath);
    void clickNode(QTreeWidgetItem* node);
    void doubleClickNode(QTreeWidgetItem* node);
    void fillNode(QTreeWidgetItem* node);
    QString nodeFolder(const QTreeWidgetItem* node) const;
    void resetSelectionValues();
    void reportError(int number);

    QTreeWidget* m_tree = nullptr;
    QList<Volume> m_volumes;
    QHash<QString, QIcon> m_images;
    QHash<QString, QIcon> m_nodeIcons; // image + selected image, one per pair
    UserDialogs* m_dialogs;
    quint32 m_nodeCounter = 0;
    QString m_keyStamp; // date-time part of the keys, and when it was worked out
    qint64 m_keyStampMs = 0;

    bool m_onlyFolders = true;
    bool m_runOnDoubleClick = false;
    QString m_pattern = QStringLiteral("*.*");
    QString m_currentDrive = QStringLiteral("0");
    QString m_currentFolder = QStringLiteral("0");
    QString m_currentFile = QStringLiteral("0");
    qint64 m_folderSize = 0;
    qint64 m_fileSize = 0;
    QDateTime m_fileDate;
    int m_fileAttributes = 0;
    QVariant m_startFolder = 0;
    int m_borderStyle = 1;
};
