// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/tessorin/diskbrowser.h"

#include "core/browser/filelist.h"
#include "core/browser/volumes.h"
#include "gui/tessorin/browserpictures.h"
#include "support/recordingdialogs.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// Drives a DiskBrowser widget through real mouse and key events in GoogleTest cases and checks
// what it reports: its tree nodes and their data roles, the selection values a click fills, the
// error box it asks a RecordingDialogs to show, and the signals it emits. Each BrowserTest case
// builds files under a fresh TempFolder. It then reaches nodes either through showPath, which
// selects a node, or through expandNode, which lists a folder's children. The helpers here find
// children by text and turn items into viewport points. Order matters: a folder must be listed
// before its children can be found or clicked, and disk changes made afterwards show only at the
// next listing. The icon cases swap the global icon theme inside an IconThemeScope, so the old
// theme is back before any later case runs.
QStringList childNames(const QTreeWidgetItem* node)
{
    QStringList names;
    for (int i = 0; i < node->childCount(); ++i)
        names.append(node->child(i)->text(0));
    return names;
}

// Returns the first child whose column-0 text equals name exactly, or nullptr when none matches,
// so callers assert non-null before using the result.
QTreeWidgetItem* childNamed(const QTreeWidgetItem* node, const QString& name)
{
    for (int i = 0; i < node->childCount(); ++i) {
        if (node->child(i)->text(0) == name)
            return node->child(i);
    }
    return nullptr;
}

QPoint pointOf(DiskBrowser& browser, QTreeWidgetItem* item)
{
    // Scrolling first brings the item inside the viewport, so the centre of its rectangle is a
    // point a click can actually hit; the point is in viewport coordinates.
    browser.treeView()->scrollToItem(item);
    return browser.treeView()->visualItemRect(item).center();
}

void clickItem(DiskBrowser& browser, QTreeWidgetItem* item)
{
    // The event goes to the viewport rather than the tree widget, because item views take their
    // mouse input on the viewport.
    QTest::mouseClick(browser.treeView()->viewport(), Qt::LeftButton, {}, pointOf(browser, item));
}

// The events of a real double-click: QTest's own sends the second press alone.
void doubleClickItem(DiskBrowser& browser, QTreeWidgetItem* item)
{
    // The press, release, press, double-click, release order lets the view see a full click before
    // the double-click; ExpandingAgainReplacesTheChildren counts that first click.
    QWidget* viewport = browser.treeView()->viewport();
    const QPoint at = pointOf(browser, item);
    QTest::mousePress(viewport, Qt::LeftButton, {}, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    QTest::mousePress(viewport, Qt::LeftButton, {}, at);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
}

QImage pixelsOf(const QIcon& icon)
{
    // Renders at device pixel ratio 1.0 and converts to ARGB32, so images from different icons can
    // be compared pixel by pixel whatever format they were stored in.
    return icon.pixmap(QSize(24, 24), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Points the icon loader at one theme for the life of the object.
class IconThemeScope
{
public:
    // The initialiser list saves the current search paths and theme name before the body replaces
    // them, so the destructor can put both back.
    IconThemeScope(const QStringList& searchPaths, const QString& theme)
        : m_paths(QIcon::themeSearchPaths()), m_theme(QIcon::themeName())
    {
        QIcon::setThemeSearchPaths(searchPaths);
        QIcon::setThemeName(theme);
    }
    ~IconThemeScope()
    {
        // Restores in the reverse of the order the constructor set them.
        QIcon::setThemeName(m_theme);
        QIcon::setThemeSearchPaths(m_paths);
    }

private:
    QStringList m_paths;
    QString m_theme;
};

// Each TEST_F case gets its own temp folder, recording dialogs and shown browser. Members are
// destroyed in reverse order of declaration, so the browser goes before the dialogs it was given.
class BrowserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body.
        ASSERT_TRUE(temp.isValid());
        // The browser reports errors and opens files through these dialogs, whose recorded calls
        // the cases read back with told(), opened() and callsOf().
        browser.setDialogs(&dialogs);
        browser.resize(420, 640);
        // The window must be shown and exposed before clicks can land on item rectangles; the
        // fixed size gives the tree room for the rows the cases click.
        browser.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&browser));
    }

    // Joins with '/' on every platform, and relative may hold further slashes: "sea/wave.jpg"
    // gives temp.path() + "/sea/wave.jpg".
    QString path(const QString& relative) const { return temp.path() + u'/' + relative; }

    void makeFile(const QString& relative, qint64 size)
    {
        // Writes size bytes of 'x', so every size the browser reports can be checked against the
        // numbers passed here.
        ASSERT_TRUE(writeFile(path(relative), QByteArray(size, 'x'))) << qPrintable(relative);
    }

    // The node of a folder, selected and listed.
    QTreeWidgetItem* openFolder(const QString& relative)
    {
        // EXPECT rather than ASSERT, because this helper returns a pointer; on failure currentItem
        // is whatever was selected before.
        EXPECT_TRUE(browser.showPath(path(relative))) << qPrintable(relative);
        QTreeWidgetItem* node = browser.treeView()->currentItem();
        // showPath alone selects a folder without listing it, as TheExpandArrowListsANodeOnce
        // shows with its zero childCount; expandNode does the listing.
        browser.expandNode(node);
        return node;
    }

    // The box a failed click shows: the system's description and its errno.
    void expectOneError(int number, const char* name = "")
    {
        // Exactly one Tell call must be recorded since dialogs.calls was last cleared.
        const QList<RecordingDialogs::Call> told = dialogs.callsOf(RecordingDialogs::Call::Tell);
        ASSERT_EQ(told.size(), 1) << name;
        EXPECT_EQ(told[0].icon, QMessageBox::Information) << name;
        EXPECT_EQ(told[0].title, QStringLiteral("Error")) << name;
        // Expected text: Qt's description of the errno, a carriage return and line feed, then
        // "(number: ", a tab, the number and ")". For ENOENT on Linux that ends "\r\n(number:
        // \t2)".
        EXPECT_EQ(told[0].text, qt_error_string(number) + QStringLiteral("\r\n(number: \t") +
                                    QString::number(number) + u')')
            << name;
        EXPECT_EQ(told[0].owner, &browser) << name;
    }

    // Constructed in declaration order: temp, then dialogs, then browser.
    TempFolder temp;
    RecordingDialogs dialogs;
    DiskBrowser browser;
};

} // namespace

TEST(BrowserStartTest, ShowsTheVolumesAndTheTwoDocumentFolders)
{
    TempFolder temp;
    // A folder name with a space checks that the quoted value in user-dirs.dirs is read whole.
    const QString documents = temp.path() + QStringLiteral("/Documenti utente");
    ASSERT_TRUE(QDir().mkpath(documents));
    // Names a documents folder that exists and a public share folder under temp that is never
    // created.
    ASSERT_TRUE(writeFile(temp.path() + QStringLiteral("/config/user-dirs.dirs"),
                          "XDG_DOCUMENTS_DIR=\"" + documents.toUtf8() +
                              "\"\n"
                              "XDG_PUBLICSHARE_DIR=\"" +
                              temp.path().toUtf8() + "/Condivisi\"\n"));
    // Both variables are restored straight after construction, so the checks below also show that
    // the values read then stay in the tree.
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    const QByteArray oldUser = qgetenv("USER");
    qputenv("XDG_CONFIG_HOME", (temp.path() + QStringLiteral("/config")).toUtf8());
    qputenv("USER", "anna");

    DiskBrowser browser;

    qputenv("XDG_CONFIG_HOME", oldConfig);
    qputenv("USER", oldUser);

    // The defaults of a newly built browser.
    EXPECT_TRUE(browser.onlyFolders());
    EXPECT_FALSE(browser.runOnDoubleClick());
    EXPECT_EQ(browser.pattern(), QStringLiteral("*.*"));

    const QList<Volume> volumes = mountedVolumes();
    QTreeWidget* tree = browser.treeView();
    // Top level holds every mounted volume, followed by exactly two document folders.
    ASSERT_EQ(tree->topLevelItemCount(), volumes.size() + 2);
    QSet<QString> keys;
    // The first KeyPrefixLength characters must be six digits, an underscore, five digits, a dot
    // and five digits, 18 characters in all, which is why the path is read from key.mid(18).
    const QRegularExpression prefix(QStringLiteral("^\\d{6}_\\d{5}\\.\\d{5}$"));
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* node = tree->topLevelItem(i);
        const QString key = node->data(0, DiskBrowser::KeyRole).toString();
        EXPECT_TRUE(prefix.match(key.left(DiskBrowser::KeyPrefixLength)).hasMatch())
            << qPrintable(key);
        EXPECT_EQ(DiskBrowser::nodePath(node), key.mid(18));
        // Collected in a set, so the size check after the loop proves every key is distinct.
        keys.insert(key);
        // Top-level nodes show the expand arrow before they are listed, whether or not they have
        // children.
        EXPECT_EQ(node->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
        if (i < volumes.size()) {
            EXPECT_EQ(node->text(0), volumes[i].displayText);
            EXPECT_EQ(DiskBrowser::nodePath(node), volumes[i].rootPath);
            const QString image = node->data(0, DiskBrowser::ImageKeyRole).toString();
            // Volumes of kind Other get no fixed key check, but whatever key they carry must still
            // give a non-null image.
            if (volumes[i].kind != VolumeKind::Other) {
                EXPECT_EQ(image, volumeImageKey(volumes[i].kind));
            }
            EXPECT_FALSE(browser.image(image).isNull()) << qPrintable(image);
        }
    }
    EXPECT_EQ(keys.size(), tree->topLevelItemCount());

    const QTreeWidgetItem* mine = tree->topLevelItem(volumes.size());
    const QTreeWidgetItem* shared = tree->topLevelItem(volumes.size() + 1);
    // The label joins the document folder's caption with the USER value that was set during
    // construction.
    EXPECT_EQ(mine->text(0), QStringLiteral("Documenti - anna"));
    EXPECT_EQ(DiskBrowser::nodePath(mine), documents);
    EXPECT_EQ(shared->text(0), QStringLiteral("Documenti condivisi"));
    EXPECT_EQ(DiskBrowser::nodePath(shared), temp.path() + QStringLiteral("/Condivisi"));
    for (const QTreeWidgetItem* node : {mine, shared}) {
        EXPECT_EQ(node->data(0, DiskBrowser::ImageKeyRole).toString(), QStringLiteral("b_fold"));
        EXPECT_EQ(node->data(0, DiskBrowser::SelectedImageKeyRole).toString(),
                  QStringLiteral("b_foldopen"));
    }

    // The shared folder does not exist: it stays in the tree and opens empty.
    QTreeWidgetItem* sharedNode = tree->topLevelItem(volumes.size() + 1);
    // Expanding a folder that does not exist leaves it with no children and takes its arrow away.
    browser.expandNode(sharedNode);
    EXPECT_EQ(sharedNode->childCount(), 0);
    EXPECT_EQ(sharedNode->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);
}

TEST_F(BrowserTest, ClickingANodeFillsTheSelectionValues)
{
    makeFile(QStringLiteral("sea/wave.jpg"), 3000);
    makeFile(QStringLiteral("sea/notes.txt"), 20);
    makeFile(QStringLiteral("sea/.hidden.jpg"), 999); // hidden files are not counted
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("sea/deep"))));
    const QString file = path(QStringLiteral("sea/wave.jpg"));
    // A fixed local date-time, set as the modification time, so fileDate can be compared exactly.
    const QDateTime stamp(QDate(2021, 6, 5), QTime(14, 30, 15));
    {
        // setFileTime needs an open file; the block closes it before the browser reads it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    const QString folder = path(QStringLiteral("sea"));
    // The expected drive label is that of the volume volumeOf picks from the mounted list for this
    // folder.
    const QString drive = volumeOf(mountedVolumes(), folder).displayText;
    // Files are listed only with onlyFolders off; otherwise showPath could not reach a file node.
    browser.setOnlyFolders(false);
    QSignalSpy clicks(&browser, &DiskBrowser::nodeClicked);

    // Selecting a node through showPath emits nodeClicked once, as a real click does.
    ASSERT_TRUE(browser.showPath(file));
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(browser.currentDrive(), drive);
    EXPECT_EQ(browser.currentFolder(), folder);
    EXPECT_EQ(browser.currentFile(), file);
    // 3020 is wave.jpg's 3000 plus notes.txt's 20: files matching the default "*.*" are summed,
    // and the 999-byte hidden file is left out.
    EXPECT_EQ(browser.folderSize(), 3020);
    EXPECT_EQ(browser.fileSize(), 3000);
    EXPECT_EQ(browser.fileDate(), stamp);
    // A writable regular file reports AttrArchive alone.
    EXPECT_EQ(browser.fileAttributes(), DiskBrowser::AttrArchive);

    // Read-only: the owner's write bit is off.
    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup));
    // Clicking the current item again reads the file afresh, so the changed permissions show.
    clickItem(browser, browser.treeView()->currentItem());
    EXPECT_EQ(clicks.count(), 2);
    EXPECT_EQ(browser.fileAttributes(), DiskBrowser::AttrArchive | DiskBrowser::AttrReadOnly);

    // A folder node: the file values are cleared.
    ASSERT_TRUE(browser.showPath(path(QStringLiteral("sea/deep"))));
    EXPECT_EQ(clicks.count(), 3);
    EXPECT_EQ(browser.currentFolder(), path(QStringLiteral("sea/deep")));
    EXPECT_EQ(browser.currentFile(), QString());
    // sea/deep holds no files, so its folder size is zero.
    EXPECT_EQ(browser.folderSize(), 0);
    EXPECT_EQ(browser.fileSize(), 0);
    EXPECT_FALSE(browser.fileDate().isValid());
    EXPECT_EQ(browser.fileAttributes(), 0);
    // None of these selections produced an error box.
    EXPECT_TRUE(dialogs.told().isEmpty());
}

TEST_F(BrowserTest, ClickingADriveNodeSelectsTheVolumeRoot)
{
    // Volumes come first at top level, so item 0 is a drive node.
    QTreeWidgetItem* top = browser.treeView()->topLevelItem(0);
    ASSERT_EQ(top->data(0, DiskBrowser::KindRole).toInt(), DiskBrowser::DriveNode);
    const QString root = DiskBrowser::nodePath(top);
    QSignalSpy clicks(&browser, &DiskBrowser::nodeClicked);

    clickItem(browser, top);

    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(browser.currentFolder(), root);
    EXPECT_EQ(browser.currentDrive(), top->text(0));
    EXPECT_EQ(browser.currentFile(), QString());
    // Expected size is computed from the root's own "*.*" file list, so the case does not depend
    // on what the root holds.
    EXPECT_EQ(browser.folderSize(), totalSize(listFolderFiles(root, QStringLiteral("*.*"))));
    EXPECT_EQ(browser.fileSize(), 0);
}

TEST_F(BrowserTest, ListsFoldersThenMatchingFilesInNameOrder)
{
    // Mixed-case names test case-insensitive matching and ordering; ".dot.jpg" is hidden and must
    // not appear.
    for (const char* name : {"b.JPG", "a.jpg", "c.png", "d.jpeg", "Z.jpg", ".dot.jpg"})
        makeFile(QStringLiteral("pics/") + QLatin1String(name), 10);
    for (const char* name : {"Beta", "alpha", ".cache"})
        ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("pics/") + QLatin1String(name))));
    // A symbolic link to a folder is listed as a folder.
    ASSERT_TRUE(
        QFile::link(path(QStringLiteral("pics/alpha")), path(QStringLiteral("pics/gamma-link"))));

    QTreeWidgetItem* onlyFolders = openFolder(QStringLiteral("pics"));
    // Folders sort by name ignoring case, so "alpha" comes before "Beta"; the hidden ".cache" is
    // dropped.
    EXPECT_EQ(childNames(onlyFolders), (QStringList{"alpha", "Beta", "gamma-link"}));

    browser.setOnlyFolders(false);
    // With "*.jpg", "b.JPG" and "Z.jpg" match regardless of case, while "c.png" and "d.jpeg" do
    // not.
    browser.setPattern(QStringLiteral("*.jpg"));
    QTreeWidgetItem* node = openFolder(QStringLiteral("pics"));
    EXPECT_EQ(childNames(node),
              (QStringList{"alpha", "Beta", "gamma-link", "a.jpg", "b.JPG", "Z.jpg"}));
    for (int i = 0; i < node->childCount(); ++i) {
        const QTreeWidgetItem* child = node->child(i);
        // The first three children are the folders.
        const bool file = i >= 3;
        EXPECT_EQ(child->data(0, DiskBrowser::KindRole).toInt(),
                  file ? DiskBrowser::FileNode : DiskBrowser::FolderNode);
        EXPECT_EQ(DiskBrowser::nodePath(child), path(QStringLiteral("pics/") + child->text(0)));
        // Each matching file gets "a_jpg", from its lower-cased extension; folders get "b_fold" as
        // image and "b_foldopen" when selected.
        EXPECT_EQ(child->data(0, DiskBrowser::ImageKeyRole).toString(),
                  file ? QStringLiteral("a_jpg") : QStringLiteral("b_fold"));
        EXPECT_EQ(child->data(0, DiskBrowser::SelectedImageKeyRole).toString(),
                  file ? QStringLiteral("a_jpg") : QStringLiteral("b_foldopen"));
        // Only folders carry the expand arrow.
        EXPECT_EQ(child->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator, !file);
    }
    EXPECT_EQ(browser.folderSize(), 30); // three JPEG files of ten bytes
}

TEST_F(BrowserTest, FolderSizesAreNotLimitedTo32Bits)
{
    // 5 << 30 is 5368709120, above 2^32 = 4294967296, so a 32-bit total would wrap.
    constexpr qint64 big = 5LL << 30;
    makeFile(QStringLiteral("huge/small.jpg"), 7);
    makeFile(QStringLiteral("huge/other.png"), 100);
    {
        QFile sparse(path(QStringLiteral("huge/big.JPG")));
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
        // resize extends the file to that length without writing its bytes.
        ASSERT_TRUE(sparse.resize(big));
    }
    browser.setOnlyFolders(false);
    browser.setPattern(QStringLiteral("*.jpg"));

    ASSERT_TRUE(browser.showPath(path(QStringLiteral("huge/big.JPG"))));
    // 5368709120 for big.JPG plus 7 for small.jpg; other.png does not match "*.jpg".
    EXPECT_EQ(browser.folderSize(), big + 7);
    EXPECT_EQ(browser.fileSize(), big);
    EXPECT_TRUE(dialogs.told().isEmpty());
}

TEST_F(BrowserTest, ExpandingAgainReplacesTheChildren)
{
    makeFile(QStringLiteral("trip/one.jpg"), 1);
    makeFile(QStringLiteral("trip/two.jpg"), 1);
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("trip/day1"))));
    browser.setOnlyFolders(false);
    ASSERT_TRUE(browser.showPath(path(QStringLiteral("trip"))));
    QTreeWidgetItem* node = browser.treeView()->currentItem();
    // The spies are made after showPath, so its own nodeClicked is not counted.
    QSignalSpy doubleClicks(&browser, &DiskBrowser::nodeDoubleClicked);
    QSignalSpy clicks(&browser, &DiskBrowser::nodeClicked);

    // Each double-click lists the node again; the second listing must replace the children rather
    // than add to them, so the names stay the same.
    doubleClickItem(browser, node);
    const QStringList first = childNames(node);
    doubleClickItem(browser, node);
    EXPECT_EQ(childNames(node), first);
    // The folder "day1" comes before the files.
    EXPECT_EQ(first, (QStringList{"day1", "one.jpg", "two.jpg"}));
    EXPECT_TRUE(node->isExpanded());
    EXPECT_EQ(doubleClicks.count(), 2);
    EXPECT_GE(clicks.count(), 1); // the first press of a double-click is a click
    EXPECT_EQ(browser.currentFolder(), path(QStringLiteral("trip")));

    // What changed on disk shows at the next double-click, and only then.
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("trip/one.jpg"))));
    makeFile(QStringLiteral("trip/three.jpg"), 1);
    // A change on disk alone does not touch the tree.
    EXPECT_EQ(childNames(node), first);
    doubleClickItem(browser, node);
    EXPECT_EQ(childNames(node), (QStringList{"day1", "three.jpg", "two.jpg"}));
}

TEST_F(BrowserTest, TheExpandArrowListsANodeOnce)
{
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("arrow/inner/leaf"))));
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("arrow/empty"))));
    ASSERT_TRUE(browser.showPath(path(QStringLiteral("arrow"))));
    QTreeWidgetItem* node = browser.treeView()->currentItem();
    // Selected but not yet listed, the folder still shows its arrow.
    EXPECT_EQ(node->childCount(), 0);
    EXPECT_EQ(node->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);

    // Right arrow on a closed node opens it, as a click on its arrow does.
    browser.treeView()->setFocus();
    QTest::keyClick(browser.treeView(), Qt::Key_Right);
    // Both subfolders, in name order.
    EXPECT_EQ(childNames(node), (QStringList{"empty", "inner"}));
    // Collapsing and reopening through the view keeps the same children.
    browser.treeView()->collapseItem(node);
    browser.treeView()->expandItem(node);
    EXPECT_EQ(childNames(node), (QStringList{"empty", "inner"}));

    // An empty folder loses its arrow once it has been opened.
    QTreeWidgetItem* empty = childNamed(node, QStringLiteral("empty"));
    // The browser also lists a node when the view itself expands it.
    browser.treeView()->expandItem(empty);
    EXPECT_EQ(empty->childCount(), 0);
    EXPECT_EQ(empty->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);
}

TEST_F(BrowserTest, ADoubleClickOrEnterOpensAFileOnlyWhenAsked)
{
    makeFile(QStringLiteral("run/show.jpg"), 1);
    const QString file = path(QStringLiteral("run/show.jpg"));
    browser.setOnlyFolders(false);
    const struct
    {
        bool run;
        bool enter;
    } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    for (const auto& c : cases) {
        // Clearing the recorded calls makes opened() reflect only this pass.
        dialogs.calls.clear();
        browser.setRunOnDoubleClick(c.run);
        ASSERT_TRUE(browser.showPath(file));
        QTreeWidgetItem* node = browser.treeView()->currentItem();
        // A fresh spy per pass counts only this pass's signal.
        QSignalSpy doubleClicks(&browser, &DiskBrowser::nodeDoubleClicked);
        if (c.enter) {
            browser.treeView()->setFocus();
            // Return on the focused item counts as a double-click: nodeDoubleClicked fires once
            // either way.
            QTest::keyClick(browser.treeView(), Qt::Key_Return);
        } else {
            doubleClickItem(browser, node);
        }
        // The file is handed to the dialogs for opening only when runOnDoubleClick is on.
        EXPECT_EQ(dialogs.opened(), c.run ? QStringList{file} : QStringList{}) << c.run << c.enter;
        EXPECT_EQ(doubleClicks.count(), 1) << c.run << c.enter;
    }
}

TEST_F(BrowserTest, EnterListsAFolderAndArrowKeysMoveTheSelection)
{
    makeFile(QStringLiteral("keys/a.jpg"), 4);
    makeFile(QStringLiteral("keys/b.jpg"), 6);
    browser.setOnlyFolders(false);
    ASSERT_TRUE(browser.showPath(path(QStringLiteral("keys"))));
    QTreeWidgetItem* node = browser.treeView()->currentItem();
    QSignalSpy clicks(&browser, &DiskBrowser::nodeClicked);
    browser.treeView()->setFocus();

    // Enter on a selected folder lists its children.
    QTest::keyClick(browser.treeView(), Qt::Key_Enter);
    EXPECT_EQ(childNames(node), (QStringList{"a.jpg", "b.jpg"}));

    // Each Down moves to the next child, emits nodeClicked once and refills the file values.
    QTest::keyClick(browser.treeView(), Qt::Key_Down);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(browser.currentFile(), path(QStringLiteral("keys/a.jpg")));
    QTest::keyClick(browser.treeView(), Qt::Key_Down);
    EXPECT_EQ(clicks.count(), 2);
    EXPECT_EQ(browser.currentFile(), path(QStringLiteral("keys/b.jpg")));
    // b.jpg's six bytes.
    EXPECT_EQ(browser.fileSize(), 6);
}

TEST_F(BrowserTest, AFolderThatCannotBeReadIsReportedAndStillClicks)
{
    const struct
    {
        const char* name;
        // The capture-less lambdas below convert to this function pointer.
        void (*change)(const QString& folder);
        int number;
    } cases[] = {
        {"removed", [](const QString& folder) { QDir(folder).removeRecursively(); }, ENOENT},
        {"now a file",
         [](const QString& folder) {
             QDir(folder).removeRecursively();
             writeFile(folder, "plain");
         },
         ENOTDIR},
    };
    makeFile(QStringLiteral("album/x.jpg"), 9);
    for (const auto& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        // The album is reopened each pass, so the node for the new name exists before the disk is
        // changed.
        ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("album/") + name)));
        QTreeWidgetItem* album = openFolder(QStringLiteral("album"));
        QTreeWidgetItem* node = childNamed(album, name);
        ASSERT_NE(node, nullptr);
        // Changed after listing, so the node stays in the tree but no longer matches the disk.
        c.change(path(QStringLiteral("album/") + name));
        dialogs.calls.clear();
        QSignalSpy clicks(&browser, &DiskBrowser::nodeClicked);

        clickItem(browser, node);

        expectOneError(c.number, c.name);
        // A failed click is still signalled once.
        EXPECT_EQ(clicks.count(), 1) << c.name;
        // A folder that cannot be read leaves no current folder and a zero size.
        EXPECT_EQ(browser.currentFolder(), QString()) << c.name;
        EXPECT_EQ(browser.folderSize(), 0) << c.name;
        // Removes the plain file left by the "now a file" pass; after "removed" nothing is there
        // and the call just returns false.
        QFile::remove(path(QStringLiteral("album/") + name));
    }
}

TEST_F(BrowserTest, AFileRemovedBeforeItsClickIsReported)
{
    makeFile(QStringLiteral("gone/keep.jpg"), 5);
    makeFile(QStringLiteral("gone/lost.jpg"), 8);
    browser.setOnlyFolders(false);
    QTreeWidgetItem* folder = openFolder(QStringLiteral("gone"));
    QTreeWidgetItem* lost = childNamed(folder, QStringLiteral("lost.jpg"));
    ASSERT_NE(lost, nullptr);
    // Removed after listing, so the node remains in the tree.
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("gone/lost.jpg"))));
    QSignalSpy clicks(&browser, &DiskBrowser::nodeClicked);

    clickItem(browser, lost);

    expectOneError(ENOENT);
    EXPECT_EQ(clicks.count(), 1);
    // The parent stays the current folder, and its size of 5 is keep.jpg alone, so the size
    // reflects the disk at the time of the click.
    EXPECT_EQ(browser.currentFolder(), path(QStringLiteral("gone")));
    EXPECT_EQ(browser.folderSize(), 5);
    EXPECT_EQ(browser.currentFile(), QString());
}

TEST_F(BrowserTest, ShowPathReportsWhatItCouldNotReach)
{
    makeFile(QStringLiteral("show/.secret/in.jpg"), 1);
    makeFile(QStringLiteral("show/photo.png"), 1);
    QSignalSpy clicks(&browser, &DiskBrowser::nodeClicked);

    // A missing path or an empty string returns false and selects nothing, so no click is emitted.
    EXPECT_FALSE(browser.showPath(path(QStringLiteral("show/missing"))));
    EXPECT_FALSE(browser.showPath(QString()));
    EXPECT_EQ(clicks.count(), 0);

    // Hidden, or filtered out: the nearest shown folder is selected instead.
    EXPECT_FALSE(browser.showPath(path(QStringLiteral("show/.secret/in.jpg"))));
    // ".secret" is hidden, so "show" is the nearest folder shown.
    EXPECT_EQ(browser.currentFolder(), path(QStringLiteral("show")));
    browser.setOnlyFolders(false);
    browser.setPattern(QStringLiteral("*.jpg"));
    // photo.png does not match "*.jpg".
    EXPECT_FALSE(browser.showPath(path(QStringLiteral("show/photo.png"))));
    EXPECT_EQ(browser.currentFolder(), path(QStringLiteral("show")));
    // Each fallback selection emitted one click.
    EXPECT_EQ(clicks.count(), 2);

    // A file made after its folder was listed is still found.
    makeFile(QStringLiteral("show/late.jpg"), 1);
    EXPECT_TRUE(browser.showPath(path(QStringLiteral("show/late.jpg"))));
    EXPECT_EQ(browser.currentFile(), path(QStringLiteral("show/late.jpg")));
}

TEST_F(BrowserTest, FileIconsAreKeptOnePerExtensionAndOnePerProgram)
{
    const struct
    {
        const char* name;
        const char* key;
    } cases[] = {
        {"Sea.JPG", "a_jpg"}, {"archive.tar.gz", "a_gz"},          {"Makefile", "a_makefile"},
        {"trailing.", "a_"},  {"setup.EXE", "a_exe|/x/setup.EXE"},
    };
    // Key is "a_" plus the lower-cased text after the last dot: "archive.tar.gz" gives "a_gz", a
    // name without a dot gives "a_makefile", and a trailing dot gives "a_". For exe the path
    // follows a "|", so each program keeps its own entry.
    for (const auto& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(DiskBrowser::fileImageKey(name, QStringLiteral("/x/") + name),
                  QString::fromLatin1(c.key))
            << c.name;
    }

    for (const char* name : {"a.jpg", "b.JPG", "one.exe", "two.exe", "x.nosuchtype"})
        makeFile(QStringLiteral("icons/") + QLatin1String(name), 1);
    browser.setOnlyFolders(false);
    // An empty folder as the only theme search path, with a theme name not found there, so no
    // desktop picture exists for any type.
    TempFolder noThemes;
    QTreeWidgetItem* node = nullptr;
    {
        // The theme is restored when this block ends; the checks below read the images stored
        // while listing.
        const IconThemeScope bare({noThemes.path()}, QStringLiteral("none"));
        node = openFolder(QStringLiteral("icons"));
    }
    ASSERT_EQ(node->childCount(), 5);
    // a.jpg and b.JPG share one key, hence one stored icon.
    EXPECT_EQ(node->child(0)->data(0, DiskBrowser::ImageKeyRole),
              node->child(1)->data(0, DiskBrowser::ImageKeyRole));
    // Each program gets its own key, carrying its own path.
    EXPECT_EQ(node->child(2)->data(0, DiskBrowser::ImageKeyRole).toString(),
              QStringLiteral("a_exe|") + path(QStringLiteral("icons/one.exe")));
    EXPECT_EQ(node->child(3)->data(0, DiskBrowser::ImageKeyRole).toString(),
              QStringLiteral("a_exe|") + path(QStringLiteral("icons/two.exe")));
    for (const char* key : {"a_jpg", "a_nosuchtype"}) {
        const QIcon icon = browser.image(QString::fromLatin1(key));
        ASSERT_FALSE(icon.isNull()) << key;
        // Each stored icon renders at 24 by 24 at ratio 1.
        EXPECT_EQ(pixelsOf(icon).size(), QSize(24, 24)) << key;
    }
    // Without a picture from the desktop: the generic document, or program.
    EXPECT_EQ(pixelsOf(browser.image(QStringLiteral("a_nosuchtype"))),
              pixelsOf(browser.image(QStringLiteral("a_doc__"))));
    EXPECT_EQ(
        pixelsOf(browser.image(QStringLiteral("a_exe|") + path(QStringLiteral("icons/one.exe")))),
        pixelsOf(browser.image(QStringLiteral("a_prg__"))));
}

TEST_F(BrowserTest, FileIconsComeFromTheDesktopTheme)
{
    // Skipped where the Adwaita theme is not installed at the usual path.
    if (!QFileInfo::exists(QStringLiteral("/usr/share/icons/Adwaita/index.theme")))
        GTEST_SKIP() << "no Adwaita icon theme";
    makeFile(QStringLiteral("themed/song.ogg"), 1);
    browser.setOnlyFolders(false);
    {
        const IconThemeScope adwaita({QStringLiteral("/usr/share/icons")},
                                     QStringLiteral("Adwaita"));
        openFolder(QStringLiteral("themed"));
    }

    const QImage ogg = pixelsOf(browser.image(QStringLiteral("a_ogg")));
    EXPECT_EQ(ogg.size(), QSize(24, 24));
    // With a real theme, the ogg icon differs from the generic document picture.
    EXPECT_NE(ogg, pixelsOf(browser.image(QStringLiteral("a_doc__"))));
}

TEST_F(BrowserTest, KeyAndMouseEventsArePassedOn)
{
    QSignalSpy keyDown(&browser, &DiskBrowser::keyPressed);
    QSignalSpy keyPress(&browser, &DiskBrowser::characterTyped);
    QSignalSpy keyUp(&browser, &DiskBrowser::keyReleased);
    QSignalSpy mouseDown(&browser, &DiskBrowser::mousePressed);
    QSignalSpy mouseUp(&browser, &DiskBrowser::mouseReleased);
    browser.treeView()->setFocus();

    QTest::keyClick(browser.treeView(), Qt::Key_Q, Qt::ShiftModifier);
    ASSERT_FALSE(keyDown.isEmpty());
    // The last press and the first release are checked, because the modifier key's own events come
    // around those of Q.
    EXPECT_EQ(keyDown.last(), (QVariantList{int(Qt::Key_Q), 1}));
    ASSERT_EQ(keyPress.count(), 1);
    EXPECT_EQ(keyPress[0], (QVariantList{int('q')})); // the text QTest gives the key
    ASSERT_FALSE(keyUp.isEmpty());
    EXPECT_EQ(keyUp.first(), (QVariantList{int(Qt::Key_Q), 1}));

    const QPoint at = pointOf(browser, browser.treeView()->topLevelItem(0));
    QTest::mouseClick(browser.treeView()->viewport(), Qt::RightButton, Qt::ControlModifier, at);
    // Mouse positions are reported in the browser's coordinates, not the viewport's, hence the
    // mapping.
    const QPoint inControl = browser.treeView()->viewport()->mapTo(&browser, at);
    ASSERT_EQ(mouseDown.count(), 1);
    // Press and release carry the same values.
    EXPECT_EQ(mouseDown[0], (QVariantList{2, 2, inControl.x(), inControl.y()}));
    ASSERT_EQ(mouseUp.count(), 1);
    EXPECT_EQ(mouseUp[0], (QVariantList{2, 2, inControl.x(), inControl.y()}));
}

TEST_F(BrowserTest, FileAndPathTests)
{
    // A zero-byte file still counts as a readable file.
    makeFile(QStringLiteral("exists/file.jpg"), 0);
    const struct
    {
        QString path;
        bool pathExists;
        bool fileExists;
    } cases[] = {
        {path(QStringLiteral("exists/file.jpg")), true, true},
        {path(QStringLiteral("exists")), true, false},
        {path(QStringLiteral("exists/none.jpg")), false, false},
        {QString(), false, false},
    };
    // hasPath holds for both a file and a folder, hasReadableFile only for the file, and the empty
    // string fails both.
    for (const auto& c : cases) {
        EXPECT_EQ(browser.hasPath(c.path), c.pathExists) << qPrintable(c.path);
        EXPECT_EQ(browser.hasReadableFile(c.path), c.fileExists) << qPrintable(c.path);
    }
    // Border style 0 takes away the tree's frame.
    browser.setBorderStyle(0);
    EXPECT_EQ(browser.treeView()->frameShape(), QFrame::NoFrame);
}

TEST(BrowserPicturesTest, NineDistinctPicturesAtAnyPixelRatio)
{
    const QStringList keys = browserPictureKeys();
    // The nine built-in keys, in this order.
    ASSERT_EQ(keys, (QStringList{"b_f3", "b_f5", "b_hd", "b_cd", "b_hdlan", "b_fold", "b_foldopen",
                                 "a_doc__", "a_prg__"}));
    QList<QImage> seen;
    for (const QString& key : keys) {
        // At ratio 2 the pixmap is 48 by 48 pixels but still reports a device-independent size of
        // 24 by 24.
        for (qreal dpr : {1.0, 2.0}) {
            const QPixmap picture = browserPicture(key, dpr);
            ASSERT_FALSE(picture.isNull()) << qPrintable(key);
            EXPECT_EQ(picture.size(), QSize(24, 24) * dpr) << qPrintable(key);
            EXPECT_EQ(picture.deviceIndependentSize(), QSizeF(24, 24)) << qPrintable(key);
        }
        const QImage image = browserPicture(key).toImage().convertToFormat(QImage::Format_ARGB32);
        // Counts fully opaque pixels: more than 24*24/5 = 115 of the 576 must be opaque.
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                opaque += qAlpha(image.pixel(x, y)) == 255;
        }
        EXPECT_GT(opaque, 24 * 24 / 5) << qPrintable(key); // a picture, not a speck
        // Each key's ratio-1 image must differ from every earlier one.
        EXPECT_FALSE(seen.contains(image)) << qPrintable(key);
        seen.append(image);
        // Each browserIcon offers exactly two sizes.
        EXPECT_EQ(browserIcon(key).availableSizes().size(), 2) << qPrintable(key);
    }
    // Lookup is exact: "a_doc" without the trailing underscores is no picture, and an unknown key
    // gives a null icon.
    EXPECT_TRUE(browserPicture(QStringLiteral("a_doc")).isNull());
    EXPECT_TRUE(browserIcon(QStringLiteral("nothing")).isNull());
}
