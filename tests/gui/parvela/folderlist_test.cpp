// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/parvela/folderlist.h"

#include "core/library/folderlistmodel.h"
#include "core/settings/settingsmodel.h"
#include "support/recordingdialogs.h"
#include "support/testfiles.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

class FolderListTest : public ::testing::Test
{
protected:
    FolderListTest()
    {
        for (const char* f : {"pics/a.jpg", "pics/deep/b.JPG", "pics/c.gif", "gifs/only.gif"})
            writeFile(dir.filePath(QString::fromUtf8(f)), "x");
        writeFile(dir.filePath(QStringLiteral("gifs/empty.jpg")), {}); // empty files do not count
        view.setModel(&model);
        view.resize(400, 200);
        controller.setTexts({QStringLiteral("Scegli"),
                             QStringLiteral("Nessuna immagine"),
                             QStringLiteral("Cartelle"),
                             {},
                             QStringLiteral("Cartelle")});
    }

    // Picks `path` in the picker and waits for the count to end.
    void add(const QString& path)
    {
        dialogs.folders = {path};
        QSignalSpy added(&controller, &FolderListController::folderAdded);
        controller.addFolder();
        if (!path.isEmpty()) {
            ASSERT_TRUE(waitUntil([&] { return added.count() > 0; }, 10000));
        }
    }

    void pressAt(int row, Qt::MouseButton button = Qt::LeftButton)
    {
        const QPoint p = row < 0 ? QPoint(200, 190) : view.visualRect(model.index(row, 1)).center();
        QTest::mousePress(view.viewport(), button, {}, p);
        QTest::mouseRelease(view.viewport(), button, {}, p);
    }

    TempFolder dir;
    SettingsModel settings;
    FolderListModel model{&settings};
    QTreeView view;
    RecordingDialogs dialogs;
    FolderListController controller{&settings, &model, &view, &dialogs};
};

} // namespace

TEST_F(FolderListTest, AddingCountsJpegsAndAddsTheFolderUnticked)
{
    QSignalSpy rebuilds(&controller, &FolderListController::rebuildRequested);
    const QString pics = dir.filePath(QStringLiteral("pics"));
    add(pics);
    ASSERT_EQ(settings.folders().size(), 1);
    EXPECT_EQ(settings.folders()[0].path, pics);
    EXPECT_FALSE(settings.folders()[0].checked);
    EXPECT_EQ(settings.folders()[0].imageCount, QStringLiteral("2")); // JPEGs only
    EXPECT_EQ(rebuilds.count(), 1);
    EXPECT_EQ(controller.lastFolder(), pics);

    // The same folder again only refreshes its count; the picker opens where it left off.
    writeFile(dir.filePath(QStringLiteral("pics/new.jpg")), "x");
    add(pics);
    ASSERT_EQ(settings.folders().size(), 1);
    EXPECT_EQ(settings.folders()[0].imageCount, QStringLiteral("3"));
    const RecordingDialogs::Call picked =
        dialogs.callsOf(RecordingDialogs::Call::PickFolder).last();
    EXPECT_EQ(picked.title, QStringLiteral("Scegli"));
    EXPECT_EQ(picked.text, pics);
    EXPECT_EQ(picked.owner, &view); // the view is its own window here

    // Paths are case-sensitive on Linux: another spelling is another folder.
    writeFile(dir.filePath(QStringLiteral("Pics/x.jpg")), "x");
    add(dir.filePath(QStringLiteral("Pics")));
    EXPECT_EQ(settings.folders().size(), 2);
}

TEST_F(FolderListTest, AFolderWithoutJpegsIsRefusedWithAMessage)
{
    QSignalSpy rebuilds(&controller, &FolderListController::rebuildRequested);
    const QString gifs = dir.filePath(QStringLiteral("gifs"));
    add(gifs);
    EXPECT_TRUE(settings.folders().isEmpty());
    const QList<RecordingDialogs::Call> told = dialogs.callsOf(RecordingDialogs::Call::Tell);
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0].icon, QMessageBox::Information);
    EXPECT_EQ(told[0].title, QStringLiteral("Cartelle"));
    EXPECT_EQ(told[0].text, gifs + QStringLiteral("\n\nNessuna immagine"));
    EXPECT_EQ(rebuilds.count(), 1);

    add(QString()); // cancelled: nothing happens
    EXPECT_EQ(rebuilds.count(), 1);
    EXPECT_EQ(dialogs.told().size(), 1);
}

TEST_F(FolderListTest, RemovingNeedsAPressedEntryAndAYes)
{
    settings.setFolders({{QStringLiteral("/a"), true, {}}, {QStringLiteral("/b"), false, {}}});
    view.show();
    QSignalSpy rebuilds(&controller, &FolderListController::rebuildRequested);

    pressAt(-1); // empty space: nothing to remove
    EXPECT_EQ(controller.selectedFolderRow(), -1);
    EXPECT_FALSE(controller.menu()->findChild<QAction*>(QStringLiteral("F_CUT"))->isEnabled());
    controller.removeSelectedFolder();
    EXPECT_EQ(settings.folders().size(), 2);

    EXPECT_TRUE(dialogs.asked().isEmpty()) << "asked with nothing to remove";

    pressAt(1);
    EXPECT_EQ(controller.selectedFolderRow(), 1);
    EXPECT_TRUE(controller.menu()->findChild<QAction*>(QStringLiteral("F_CUT"))->isEnabled());
    dialogs.answers = {false, true};
    controller.removeSelectedFolder();
    EXPECT_EQ(settings.folders().size(), 2);
    controller.removeSelectedFolder();
    ASSERT_EQ(settings.folders().size(), 1);
    EXPECT_EQ(settings.folders()[0].path, QStringLiteral("/a"));
    EXPECT_EQ(controller.selectedFolderRow(), -1);
    EXPECT_EQ(rebuilds.count(), 1);

    // A Yes/No question whose default is No, asked over the list's window.
    const QList<RecordingDialogs::Call> asked = dialogs.callsOf(RecordingDialogs::Call::Ask);
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0].icon, QMessageBox::Question);
    EXPECT_EQ(asked[0].buttons, UserDialogs::Buttons::YesNo);
    EXPECT_EQ(asked[0].title, QStringLiteral("Elimina una cartella per gli sfondi"));
    EXPECT_EQ(asked[0].text, QStringLiteral("Eliminare la cartella selezionata dall'elenco?"));
    EXPECT_EQ(asked[0].owner, &view);
}

TEST_F(FolderListTest, TickingRebuildsAndTheHoverTitleCounts)
{
    settings.setFolders({{QStringLiteral("/a"), true, {}},
                         {QStringLiteral("/b"), false, {}},
                         {QStringLiteral("/c"), true, {}}});
    EXPECT_EQ(controller.hoverTitle(), QStringLiteral("Cartelle (2/3)"));
    QSignalSpy rebuilds(&controller, &FolderListController::rebuildRequested);
    ASSERT_TRUE(model.setData(model.index(1, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(rebuilds.count(), 1);
    EXPECT_EQ(controller.hoverTitle(), QStringLiteral("Cartelle (3/3)"));
}

TEST_F(FolderListTest, AFolderThatCannotBeReadIsToldSoAndNotAsEmpty)
{
    // Root reads a folder whatever its mode; a file in the folder's place
    // cannot be listed by anyone (the mode's own case is the walk's test).
    const QString notAFolder = dir.filePath(QStringLiteral("gifs/only.gif"));
    add(notAFolder);
    EXPECT_TRUE(settings.folders().isEmpty());
    const QList<RecordingDialogs::Call> told = dialogs.callsOf(RecordingDialogs::Call::Tell);
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0].icon, QMessageBox::Warning);
    EXPECT_EQ(told[0].text, QStringLiteral("Impossibile leggere la cartella %1: %2")
                                .arg(notAFolder, qt_error_string(ENOTDIR)));
}
