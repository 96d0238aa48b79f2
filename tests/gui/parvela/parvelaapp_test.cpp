// SPDX-License-Identifier: GPL-3.0-or-later

// The running program without a notification area, on the offscreen
// platform: start-up builds the picture list, and every change goes through
// the local choice.

#include "gui/parvela/parvelaapp.h"

#include "controls.h"
#include "core/library/folderlistmodel.h"
#include "gui/parvela/folderlist.h"
#include "gui/parvela/settingswindow.h"
#include "support/recordingdialogs.h"
#include "support/testfiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

// The ini names the pics folder as the only folder and asks for a change when the program runs.
TEST(ParvelaApp, StartUpBuildsThePictureListAndChangesChooseFromIt)
{
    TempFolder dir;
    for (const char* f : {"pics/1.jpg", "pics/2.jpg", "pics/3.jpg"})
        ASSERT_TRUE(writeFile(dir.filePath(QString::fromUtf8(f)), "x"));
    const QString home = dir.filePath(QStringLiteral("home"));
    ASSERT_TRUE(writeFile(
        home + QStringLiteral("/Parvela.ini"),
        "[Folders]\r\nNumber=1\r\nFolder0001=" + dir.filePath(QStringLiteral("pics")).toUtf8() +
            "\r\nFolder1001=1\r\n[Auto]\r\nChangeOnRun=1\r\n"));

    // Built with only its paths, so the clock and dialogs are the constructor's defaults.
    ParvelaApp app(AppPaths::inFolder(home));
    // The rows handed to the change pipeline; none is run (refused after
    // the choice), so each request is free to choose again.
    QList<int> applied;
    // The pipeline records the row it is handed and refuses it, so no wallpaper is set and the
    // scheduler's requests keep choosing.
    app.pictureChanger().setPipeline([&](ChangeSource&, int row, bool) {
        applied.append(row);
        return false;
    });
    QSignalSpy ready(&app, &ParvelaApp::startUpFinished);
    ASSERT_TRUE(app.startUp());
    ASSERT_TRUE(waitUntil([&] { return ready.count() > 0; }, 10000));

    // The files hold only "x" yet all three count, so the list is built from the files found, not
    // from their content.
    EXPECT_EQ(app.images().entryCount(), 3);
    EXPECT_EQ(app.settings().folders()[0].imageCount, QStringLiteral("3"));
    EXPECT_EQ(applied, QList<int>{1}); // change on start, sequential, fresh list
    EXPECT_EQ(control<QTreeView>(app.window(), "lvwIMGl")->currentIndex().row(), 1);
    // No next change time is set after the change on start.
    EXPECT_FALSE(app.scheduler().nextChangeTime().isValid());
    EXPECT_TRUE(app.scheduler().isRunning());

    // The sequential choice goes on from row 1: row 2, then it wraps to row 0, giving 1, 2, 0.
    app.scheduler().changeNow();
    app.scheduler().changeNow();
    EXPECT_EQ(applied, (QList<int>{1, 2, 0}));

    // Unticking the folder empties the list; a change then does nothing.
    QSignalSpy rebuilt(&app.imageListBuilder(), &ImageListBuilder::finished);
    // The same folder, now unticked, with its count text left at "3".
    app.settings().setFolders({{dir.filePath(QStringLiteral("pics")), false, QStringLiteral("3")}});
    app.imageListBuilder().rebuild();
    // The rebuild finishes asynchronously; the spy waits for the builder's finished signal.
    ASSERT_TRUE(waitUntil([&] { return rebuilt.count() > 0; }, 10000));
    EXPECT_EQ(app.images().entryCount(), 0);
    app.scheduler().changeNow();
    // With no entries nothing reaches the pipeline, so it still holds three rows.
    EXPECT_EQ(applied.size(), 3);
    EXPECT_TRUE(app.scheduler().isRunning()); // restored after the rebuild
}

TEST(ParvelaApp, ARequestDuringAChangeChangesNothing)
{
    // No wallpaper backend (the test main's choice): the change runs on its
    // worker and fails there, after the requests below have been made.
    TempFolder dir;
    // Twelve real 64×48 pictures, so the change has something to decode and gets as far as its
    // worker; with Random=1 the rows are chosen at random.
    for (int i = 1; i <= 12; ++i)
        ASSERT_TRUE(writeSolidPicture(dir.filePath(QStringLiteral("pics/%1.jpg").arg(i)),
                                      QSize(64, 48), Qt::darkCyan));
    const QString home = dir.filePath(QStringLiteral("home"));
    ASSERT_TRUE(writeFile(
        home + QStringLiteral("/Parvela.ini"),
        "[Folders]\r\nNumber=1\r\nFolder0001=" + dir.filePath(QStringLiteral("pics")).toUtf8() +
            "\r\nFolder1001=1\r\n[Auto]\r\nRandom=1\r\n"));
    ParvelaApp app(AppPaths::inFolder(home));
    QSignalSpy ready(&app, &ParvelaApp::startUpFinished);
    ASSERT_TRUE(app.startUp());
    ASSERT_TRUE(waitUntil([&] { return ready.count() > 0; }, 10000));
    ASSERT_EQ(app.images().entryCount(), 12);

    QSignalSpy done(&app, &ParvelaApp::wallpaperChanged);
    // The first request starts a change, and isChanging stays true while it runs on its worker.
    EXPECT_TRUE(app.scheduler().changeNow());
    ASSERT_TRUE(app.isChanging());
    // Lists the rows marked in the picture list, in row order.
    auto marks = [&] {
        QList<int> shown;
        for (int row = 0; row < app.images().entryCount(); ++row)
            if (app.images().isMarked(row))
                shown.append(row);
        return shown;
    };
    // Exactly one mark, for the row the running change chose.
    const QList<int> marked = marks();
    ASSERT_EQ(marked.size(), 1);
    const int current = app.images().currentRow();
    const int selected = control<QTreeView>(app.window(), "lvwIMGl")->currentIndex().row();
    // A next time ten minutes ahead, so any request that moved the schedule would show in the
    // check below.
    const QDateTime next = QDateTime::currentDateTime().addSecs(600);
    app.scheduler().setNextChangeTime(next);

    // The button, the tray menu and a tick all end here while the change runs.
    EXPECT_FALSE(app.scheduler().changeNow());
    // A request straight to the picture changer is refused the same way.
    EXPECT_FALSE(app.pictureChanger().changeNow());
    // Nothing moved: the marks, the current row, the list's selection and the scheduled time are
    // as they were before the refused requests.
    EXPECT_EQ(marks(), marked);
    EXPECT_EQ(app.images().currentRow(), current);
    EXPECT_EQ(control<QTreeView>(app.window(), "lvwIMGl")->currentIndex().row(), selected);
    EXPECT_EQ(app.scheduler().nextChangeTime(), next);

    // wallpaperChanged ends the change even though it failed for lack of a backend.
    ASSERT_TRUE(waitUntil([&] { return done.count() > 0; }, 10000));
    EXPECT_FALSE(app.isChanging());
    // Once the change has ended the next request runs and marks a second row, so the refusal lasts
    // only while a change is under way.
    EXPECT_TRUE(app.scheduler().changeNow()); // the next request runs
    EXPECT_EQ(marks().size(), 2);
    // The second change is left to end before the app is destroyed.
    ASSERT_TRUE(waitUntil([&] { return done.count() > 1; }, 10000));
}

// The home path lies under a plain file, so the folder cannot be created.
TEST(ParvelaApp, AFolderThatCannotBeMadeIsReportedAsSuch)
{
    TempFolder dir;
    const QString file = dir.filePath(QStringLiteral("file"));
    ASSERT_TRUE(writeFile(file, "not a folder"));
    const QString home = file + QStringLiteral("/parvela");
    RecordingDialogs dialogs;
    ParvelaApp app(AppPaths::inFolder(home), &SystemClock::instance(), &dialogs);
    // Start-up fails and reports it through the dialogs with one warning.
    EXPECT_FALSE(app.startUp());
    const QList<RecordingDialogs::Call> told = dialogs.callsOf(RecordingDialogs::Call::Tell);
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0].icon, QMessageBox::Warning);
    EXPECT_EQ(told[0].title, QStringLiteral("Parvela"));
    // The text starts with the message and the home path; on failure the full text is printed.
    EXPECT_TRUE(told[0].text.startsWith(
        QStringLiteral("Impossibile usare la cartella di Parvela:\n") + home))
        << qPrintable(told[0].text);
    // The failure must not be reported as another program already running.
    EXPECT_FALSE(told[0].text.contains(QStringLiteral("già attivo"))) << qPrintable(told[0].text);
    // The warning is the only dialog call, and no settings window is made.
    EXPECT_EQ(dialogs.calls.size(), 1);
    EXPECT_EQ(app.window(), nullptr);
}

// Two programs on one home folder: the first starts normally, the second must stop before touching
// it.
TEST(ParvelaApp, ASecondProgramOnTheSameFolderSaysSoAndWritesNothing)
{
    TempFolder dir;
    const QString home = dir.filePath(QStringLiteral("home"));
    RecordingDialogs firstDialogs, secondDialogs;
    ParvelaApp first(AppPaths::inFolder(home), &SystemClock::instance(), &firstDialogs);
    QSignalSpy ready(&first, &ParvelaApp::startUpFinished);
    ASSERT_TRUE(first.startUp());
    ASSERT_TRUE(waitUntil([&] { return ready.count() > 0; }, 10000));
    // The file names in home once the first program is up, to compare after the second one's
    // attempt.
    const QStringList before = QDir(home).entryList(QDir::Files);

    ParvelaApp second(AppPaths::inFolder(home), &SystemClock::instance(), &secondDialogs);
    EXPECT_FALSE(second.startUp());
    const QList<RecordingDialogs::Call> told = secondDialogs.callsOf(RecordingDialogs::Call::Tell);
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0].icon, QMessageBox::Warning);
    EXPECT_EQ(told[0].title, QStringLiteral("Parvela"));
    EXPECT_EQ(told[0].text, QStringLiteral("programma già attivo..."));
    EXPECT_EQ(second.window(), nullptr);
    // The second attempt leaves the same file names in home, and the first program's dialogs are
    // never used.
    EXPECT_EQ(QDir(home).entryList(QDir::Files), before);
    EXPECT_TRUE(firstDialogs.calls.isEmpty());
}

TEST(ParvelaApp, TheCalendarDialogOpensOnARightPressAndTheStoredStylesComeBackAfterIt)
{
    TempFolder dir;
    const QString home = dir.filePath(QStringLiteral("home"));
    // A stored calendar setup: inserted, three months, title colour 255.
    ASSERT_TRUE(writeFile(home + QStringLiteral("/Parvela.ini"),
                          "[Calendar]\r\nInsert=1\r\nMonths=3\r\nfntANNOcolore=255\r\n"));
    RecordingDialogs dialogs;
    ParvelaApp app(AppPaths::inFolder(home), &SystemClock::instance(), &dialogs);
    QSignalSpy ready(&app, &ParvelaApp::startUpFinished);
    ASSERT_TRUE(app.startUp());
    ASSERT_TRUE(waitUntil([&] { return ready.count() > 0; }, 10000));
    // The stored colour is read at start-up.
    EXPECT_EQ(app.changer().calendarStyles().title.colour, 255);
    auto* calendarCheck = control<QCheckBox>(app.window(), "chkCALE");
    EXPECT_TRUE(calendarCheck->isEnabled());
    EXPECT_TRUE(control(app.window(), "cmbMESI")->isEnabled());

    // While the dialog is up the file changes behind it; Esc closes it
    // without saving, and what the file holds is what the wallpaper uses.
    bool opened = false;
    // The timer fires while the modal dialog runs its own event loop inside mousePress: it
    // rewrites the ini with title colour 65280, then presses Escape on the dialog.
    QTimer::singleShot(100, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        opened = dialog && dialog->objectName() == QStringLiteral("caleCUSTOM");
        writeFile(home + QStringLiteral("/Parvela.ini"), "[Calendar]\r\nfntANNOcolore=65280\r\n");
        if (dialog)
            QTest::keyClick(dialog, Qt::Key_Escape);
    });
    app.window()->show();
    // The right press opens the calendar dialog modally and returns only after the timer's Escape
    // has closed it.
    QTest::mousePress(calendarCheck, Qt::RightButton, {}, calendarCheck->rect().center());
    EXPECT_TRUE(opened);
    // After the dialog closes the styles are reread from the file, so the colour is 65280, not the
    // 255 loaded at start.
    EXPECT_EQ(app.changer().calendarStyles().title.colour, 65280);

    // Unticking greys the number of months.
    calendarCheck->click();
    // The click unticks chkCALE, and with it cmbMESI is disabled.
    EXPECT_FALSE(control(app.window(), "cmbMESI")->isEnabled());
}

// A fresh account with no Parvela folder: start-up takes the desktop's pictures folder and the
// window shows a hint for adding others.
TEST(ParvelaApp, AFirstStartOffersThePicturesFolderAndShowsHowToAddOthers)
{
    // A fresh account whose desktop calls its pictures folder "Bilder".
    TempFolder dir;
    const QString userHome = dir.filePath(QStringLiteral("user"));
    const QString pictures = userHome + QStringLiteral("/Bilder");
    // Two of the three files are in the 2015 subfolder and one is a .gif, so a count of 3 takes in
    // subfolders and both extensions.
    for (const char* f : {"/1.jpg", "/2015/2.jpg", "/2015/3.gif"})
        ASSERT_TRUE(writeFile(pictures + QString::fromUtf8(f), "x"));
    const QString config = dir.filePath(QStringLiteral("config"));
    // user-dirs.dirs names $HOME/Bilder as the pictures folder; with HOME and XDG_CONFIG_HOME set
    // below it resolves to the folder made above.
    ASSERT_TRUE(writeFile(config + QStringLiteral("/user-dirs.dirs"),
                          "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"));
    QProcessEnvironment env;
    env.insert(QStringLiteral("HOME"), userHome);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    const QString another = dir.filePath(QStringLiteral("another"));
    ASSERT_TRUE(writeFile(another + QStringLiteral("/4.jpg"), "x"));

    RecordingDialogs dialogs;
    // The scripted dialogs hand back the folder another when one is asked for and answer yes to
    // the first question.
    dialogs.folders = {another};
    dialogs.answers = {true};
    const QString home = dir.filePath(QStringLiteral("home"));
    ParvelaApp app(AppPaths::inFolder(home), &SystemClock::instance(), &dialogs);
    // The environment is set before startUp so the first start finds Bilder through it.
    app.setUserFoldersEnvironment(env);
    QSignalSpy ready(&app, &ParvelaApp::startUpFinished);
    ASSERT_TRUE(app.startUp());
    ASSERT_TRUE(waitUntil([&] { return ready.count() > 0; }, 10000));

    SettingsWindow* w = app.window();
    EXPECT_TRUE(app.firstStart());
    EXPECT_TRUE(w->isVisible());
    auto* folders = control<QTreeView>(w, "lvwELE");
    QAbstractItemModel* list = folders->model();
    ASSERT_EQ(list->rowCount(), 1);
    // The one entry is Bilder, ticked, with a count of 3, matching the three entries in the
    // picture list.
    EXPECT_EQ(list->index(0, FolderListModel::FolderColumn).data().toString(), pictures);
    EXPECT_EQ(list->index(0, FolderListModel::UseColumn).data(Qt::CheckStateRole).toInt(),
              Qt::Checked);
    EXPECT_EQ(list->index(0, FolderListModel::CountColumn).data().toString(), QStringLiteral("3"));
    EXPECT_EQ(app.images().entryCount(), 3);
    // The default is no change of the user's: nothing to save, no mark.
    EXPECT_FALSE(app.settings().hasUnsavedChanges());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Parvela"));
    // With nothing unsaved the title carries no mark and the save button stays disabled.
    EXPECT_FALSE(control<QPushButton>(w, "cmdSAVE")->isEnabled());
    auto* hint = control<QLabel>(w, "lblFOLDERhint");
    EXPECT_EQ(hint->text(), QStringLiteral("Aggiungi una cartella di immagini con «aggiungi...»."));
    EXPECT_TRUE(hint->isVisible());

    // The visible button adds a folder, unticked: the hint says to tick it.
    auto* add = control<QPushButton>(w, "cmdADDFOLDER");
    EXPECT_TRUE(add->isVisible());
    // The spy waits for the add, which finishes asynchronously.
    QSignalSpy added(w->folderList(), &FolderListController::folderAdded);
    // The click takes the scripted folder another, which is added as row 1.
    add->click();
    ASSERT_TRUE(waitUntil([&] { return added.count() > 0; }, 10000));
    ASSERT_EQ(list->rowCount(), 2);
    EXPECT_EQ(list->index(1, FolderListModel::UseColumn).data(Qt::CheckStateRole).toInt(),
              Qt::Unchecked);
    EXPECT_EQ(hint->text(), QStringLiteral("Spunta la nuova cartella per usarne le immagini."));
    EXPECT_EQ(w->folderHint(), SettingsWindow::FolderHint::TickNewFolder);
    // The added folder is an unsaved change, unlike the default Bilder.
    EXPECT_TRUE(app.settings().hasUnsavedChanges());
    // Ticking it is what the hint asked for: it goes.
    list->setData(list->index(1, FolderListModel::UseColumn), Qt::Checked, Qt::CheckStateRole);
    // Once the new folder is ticked the hint text is cleared.
    EXPECT_TRUE(hint->text().isEmpty());

    // The remove button acts on the current entry, after the question.
    auto* remove = control<QPushButton>(w, "cmdCUTFOLDER");
    // Makes Bilder, row 0, the current entry the remove button acts on.
    folders->setCurrentIndex(list->index(0, FolderListModel::FolderColumn));
    ASSERT_TRUE(remove->isEnabled());
    // The scripted yes answers the question, so Bilder goes and only another is left.
    remove->click();
    ASSERT_EQ(list->rowCount(), 1);
    EXPECT_EQ(list->index(0, FolderListModel::FolderColumn).data().toString(), another);
}
