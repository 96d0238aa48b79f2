// SPDX-License-Identifier: GPL-3.0-or-later

// What the user does through the settings window and the tray menu, carried
// out by the running program on the offscreen platform: each command is
// followed to its effect (the settings file, the end of the program, the
// automatic mode and the tray, a favourite on disk), not only to its signal.

#include "controls.h"
#include "core/net/netchange.h"
#include "core/packs/packformat.h"
#include "core/settings/profile.h"
#include "gui/parvela/about.h"
#include "gui/parvela/busyindicator.h"
#include "gui/parvela/folderlist.h"
#include "gui/parvela/hoverballoon.h"
#include "gui/parvela/parvelaapp.h"
#include "gui/parvela/pictureviewer.h"
#include "gui/parvela/previewloader.h"
#include "gui/parvela/settingswindow.h"
#include "gui/parvela/statusbar.h"
#include "gui/parvela/trayicon.h"
#include "support/childenvironment.h"
#include "support/fixedclock.h"
#include "support/httptestserver.h"
#include "support/recordingdialogs.h"
#include "support/testfiles.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// What the program's shell writes to the log while one lives.
class ShellLog
{
public:
    // Installs the capturing handler and keeps the one it replaced so the destructor can put it
    // back. The static pointer then aims at this object's list, so only the most recently built
    // ShellLog collects lines.
    ShellLog() : m_previous(qInstallMessageHandler(&ShellLog::handle)) { s_lines = &lines; }
    ~ShellLog()
    {
        // The replaced handler comes back first, so `handle` is no longer called by the time the
        // pointer it reads is cleared.
        qInstallMessageHandler(m_previous);
        s_lines = nullptr;
    }
    // Counts captured lines that contain `text` anywhere, so a line holding it twice still counts
    // once. The text goes through QLatin1String, so it must be plain Latin-1.
    qsizetype count(const char* text) const
    {
        return std::count_if(lines.begin(), lines.end(), [text](const QString& line) {
            return line.contains(QLatin1String(text));
        });
    }

    QStringList lines;

private:
    // Keeps only messages whose category is exactly "parvela.shell", whatever their type. Nothing
    // is passed on to the previous handler, so while a ShellLog lives every other message is
    // dropped rather than printed.
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& text)
    {
        if (s_lines && context.category && qstrcmp(context.category, "parvela.shell") == 0)
            s_lines->append(text);
    }
    // A Qt message handler is a plain function pointer with no user data, so the list it fills has
    // to be reached through this static. It is null whenever no ShellLog lives, and then messages
    // are discarded.
    static inline QStringList* s_lines = nullptr;
    QtMessageHandler m_previous;
};

// Each test gets its own temporary folder, a PATH with the fixture's bin folder first, the LXQt
// backend variable and a home folder path. The program itself is built only by start() and
// destroyed in TearDown. Members are destroyed in reverse order, so `app` goes before the
// `dialogs` it was handed and before the folder it works in.
class Controller : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A change goes to an LXQt desktop whose pcmanfm-qt is a stand-in that
        // notes what it was given, so a change succeeds without a desktop and
        // never reaches the one of whoever runs the tests.
        const QString bin = dir.filePath(QStringLiteral("bin"));
        // Every run of the script appends its whole argument list as one line here;
        // SaveInFavouritesKeepsThePictureOfTheLastChange reads it back to see what path the
        // program sent to the desktop.
        desktopLog = dir.filePath(QStringLiteral("desktop.log"));
        ASSERT_TRUE(writeFile(bin + QStringLiteral("/pcmanfm-qt"),
                              "#!/bin/sh\necho \"$@\" >> '" + desktopLog.toUtf8() + "'\n"));
        // Without the owner's execute bit the shell could not run the script through PATH, and
        // every change would fail.
        ASSERT_TRUE(QFile::setPermissions(bin + QStringLiteral("/pcmanfm-qt"),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // The bin folder goes first, so its pcmanfm-qt is found before any other copy on the
        // inherited PATH. It is held for the fixture's whole life.
        path = std::make_unique<ScopedVariable>("PATH", (bin + u':').toUtf8() + qgetenv("PATH"));
        backend = std::make_unique<ScopedVariable>("PARVELA_WALLPAPER_BACKEND", "lxqt");
        // Only a path at this point. Tests that place files there before start() create the folder
        // themselves with mkpath.
        home = dir.filePath(QStringLiteral("home"));
        // As the program's main has it: closing the window alone ends nothing.
        QApplication::setQuitOnLastWindowClosed(false);
    }

    void TearDown() override
    {
        // The program is destroyed while quit-on-last-window is still off, so closing its windows
        // during teardown cannot end the loop. Afterwards Qt's default of true is put back for
        // whatever runs next.
        app.reset();
        QApplication::setQuitOnLastWindowClosed(true);
    }

    // Starts the program on a folder holding `ini` as its settings file and
    // waits until start-up is over.
    ::testing::AssertionResult start(const QByteArray& ini = {})
    {
        // An empty `ini` writes nothing, and the program starts on whatever the folder already
        // holds. On a fresh fixture that is nothing, but a test that calls start() again on the
        // same home sees the file the earlier run left.
        if (!ini.isEmpty() && !writeFile(home + QStringLiteral("/Parvela.ini"), ini))
            return ::testing::AssertionFailure() << "cannot write the settings file";
        // A program that ended outside an event loop leaves Qt's mark to quit
        // behind, which would end every later wait at once; one empty run of
        // the loop clears it.
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        // Returns almost at once, because the zero-delay timer queued just above ends the loop it
        // starts.
        QCoreApplication::exec();
        // The program takes the fixture's `clock` pointer now, so a test that wants a FixedClock
        // must set `clock` before calling start().
        app = std::make_unique<ParvelaApp>(AppPaths::inFolder(home), clock, &dialogs);
        // The spy exists before startUp() runs, so a startUpFinished emitted synchronously inside
        // startUp() is still counted.
        QSignalSpy ready(app.get(), &ParvelaApp::startUpFinished);
        if (!app->startUp())
            return ::testing::AssertionFailure() << "start-up refused";
        if (!waitUntil([&] { return ready.count() > 0; }))
            return ::testing::AssertionFailure() << "start-up did not finish";
        return ::testing::AssertionSuccess();
    }

    // The tray menu's entry of that name, as the user picks it.
    void choose(const char* name)
    {
        // Looks the entry up by its object name in the tray menu.
        QAction* entry = app->tray()->action(QString::fromLatin1(name));
        // A fatal assertion inside a helper returns only from the helper, not from the test. A
        // missing or disabled entry marks the test failed, but the caller's next lines still run.
        ASSERT_NE(entry, nullptr) << name;
        ASSERT_TRUE(entry->isEnabled()) << name;
        // `trigger()` emits the action's signals synchronously, so the effect of a direct
        // connection is done when choose() returns.
        entry->trigger();
    }

    // Reads the file on disk each time rather than the program's in-memory settings, so it
    // separates what was saved from what was merely changed in the window or the menu.
    QString setting(const char* section, const char* key) const
    {
        return ProfileFile(home + QStringLiteral("/Parvela.ini"))
            .read(QString::fromLatin1(section), QString::fromLatin1(key));
    }

    TempFolder dir;
    QString home;
    QString desktopLog;
    std::unique_ptr<ScopedVariable> path;
    std::unique_ptr<ScopedVariable> backend;
    // Defaults to the system clock. Tests that need fixed file names point it at a FixedClock of
    // their own before start().
    const Clock* clock = &SystemClock::instance();
    // Records every dialog the program asks for and answers from scripted lists (`saveAnswers`,
    // `passwords`), so no real window ever waits for a person.
    RecordingDialogs dialogs;
    std::unique_ptr<ParvelaApp> app;
};

} // namespace

TEST_F(Controller, SaveButtonWritesWhatTheUserChanged)
{
    ASSERT_TRUE(start());
    SettingsWindow* window = app->window();
    // Nothing is saved until the user asks.
    EXPECT_EQ(setting("Auto", "Minutes"), QString());

    // Ticking "chkAUTO" is what enables the minutes box; the next line checks it.
    control<QCheckBox>(window, "chkAUTO")->click();
    auto* minutes = control<QComboBox>(window, "cmbMINUTI");
    ASSERT_TRUE(minutes->isEnabled());
    QTest::keyClick(minutes, Qt::Key_Down); // 10 minutes becomes 11
    control<QCheckBox>(window, "chkRANDOM")->click();

    // The button is also checked by its Italian built-in label, since no language file is chosen.
    auto* save = control<QPushButton>(window, "cmdSAVE");
    ASSERT_EQ(save->text(), QStringLiteral("salva impostazioni"));
    QTest::mouseClick(save, Qt::LeftButton);

    EXPECT_EQ(setting("Auto", "Enabled"), QStringLiteral("1"));
    EXPECT_EQ(setting("Auto", "Minutes"), QStringLiteral("10"));
    EXPECT_EQ(setting("Auto", "Random"), QStringLiteral("1"));
    EXPECT_EQ(setting("Auto", "ChangeOnRun"), QStringLiteral("0"));
    // No dialog of any kind may have been recorded during a successful save.
    EXPECT_TRUE(dialogs.calls.isEmpty()) << "a save that worked needs no word";
}

TEST_F(Controller, ASaveThatCannotBeWrittenIsTold)
{
    ASSERT_TRUE(start());
    control<QCheckBox>(app->window(), "chkRANDOM")->click();
    const QString ini = home + QStringLiteral("/Parvela.ini");
    // The file start-up may have written is removed, so that mkpath can put a folder of the same
    // name in its place. Writing the settings must then fail.
    QFile::remove(ini);              // whatever start-up wrote
    ASSERT_TRUE(QDir().mkpath(ini)); // a folder where the file should go

    QTest::mouseClick(control<QPushButton>(app->window(), "cmdSAVE"), Qt::LeftButton);
    const QList<RecordingDialogs::Call> told = dialogs.callsOf(RecordingDialogs::Call::Tell);
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0].icon, QMessageBox::Warning);
    EXPECT_EQ(told[0].title, QStringLiteral("Parvela"));
    // The message has to start with the fixed prefix and go on past it; the part after the newline
    // is the reason the write failed.
    EXPECT_TRUE(told[0].text.startsWith(QStringLiteral("Impostazioni non salvate:\n")))
        << qPrintable(told[0].text);
    EXPECT_GT(told[0].text.size(), QStringLiteral("Impostazioni non salvate:\n").size())
        << "the reason is missing";
    // The warning must be owned by the settings window, so it shows over that window.
    EXPECT_EQ(told[0].owner, app->window());
    // Still there to be saved.
    EXPECT_TRUE(app->settings().hasUnsavedChanges());
    // The leading star in the title marks settings that are not yet saved. It must stay after a
    // failed save.
    EXPECT_EQ(app->window()->windowTitle(), QStringLiteral("*Parvela"));
}

TEST_F(Controller, TheFolderListAsksOverTheWindowThroughTheProgramsDialogs)
{
    ASSERT_TRUE(start());
    // The "add" entry is found by its object name in the folder list's own menu, not in the tray
    // menu.
    QAction* add =
        app->window()->folderList()->menu()->findChild<QAction*>(QStringLiteral("F_ADD"));
    ASSERT_NE(add, nullptr);
    add->trigger(); // no folder scripted: the picker is cancelled
    const QList<RecordingDialogs::Call> picked =
        dialogs.callsOf(RecordingDialogs::Call::PickFolder);
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked[0].owner, app->window());
    // A cancelled picker adds no folder.
    EXPECT_TRUE(app->settings().folders().isEmpty());
}

TEST_F(Controller, OpenFavouritesMakesTheFolderAndOpensIt)
{
    ASSERT_TRUE(start());
    const QString favourites = home + QStringLiteral("/userBEST/");
    // removeRecursively also returns true when the folder is already absent, so this holds whether
    // or not start-up created it.
    ASSERT_TRUE(QDir(favourites).removeRecursively());

    choose("M_PreOPEN");
    EXPECT_TRUE(QFileInfo(favourites).isDir());
    // The program must open the folder, with its trailing slash, through the recording dialogs
    // rather than through the desktop.
    EXPECT_EQ(dialogs.opened(), QStringList{favourites});
}

TEST_F(Controller, EsciEndsTheProgramWithStatusZero)
{
    ASSERT_TRUE(start("[Auto]\r\nEnabled=1\r\n"));
    ASSERT_TRUE(app->scheduler().isRunning());

    // The program's own event loop, as its main runs it; a loop that does not
    // end in time is ended with a status of the test's own.
    QTimer giveUp;
    // A single shot, so it can end only this one loop, and only if the program has not ended it
    // first.
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    giveUp.start(10000);
    // Queued rather than called directly, so "Esci" is picked inside the running loop, as a user's
    // click would be. Giving `app` as context drops the call if the program is destroyed first.
    QTimer::singleShot(0, app.get(), [this] { choose("M_END"); });
    // The status is whatever exit() was called with: 0 from the program, or 99 from `giveUp` after
    // ten seconds.
    const int status = QCoreApplication::exec();
    // Stopped so a late timeout cannot end some later loop.
    giveUp.stop();

    EXPECT_EQ(status, 0);
    EXPECT_FALSE(app->window()->isVisible());
    EXPECT_FALSE(app->tray()->isShown());
    EXPECT_FALSE(app->scheduler().isRunning());
}

TEST_F(Controller, AutomaticFlipsTheModeTheTrayAndTheWindow)
{
    ASSERT_TRUE(start("[Auto]\r\nEnabled=0\r\n"));
    SettingsWindow* window = app->window();
    TrayIcon* tray = app->tray();
    ASSERT_EQ(tray->state(), TrayIcon::Manual);

    // Starting from manual mode, the first pick turns automatic on and the second turns it off
    // again. Each time the setting, the tray icon, the checked entry, the window's box and the
    // minutes box must all agree.
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "on" : "off");
        choose("M_AUTO");
        EXPECT_EQ(app->settings().autoEnabled(), on);
        EXPECT_EQ(tray->state(), on ? TrayIcon::Automatic : TrayIcon::Manual);
        EXPECT_EQ(tray->action(QStringLiteral("M_AUTO"))->isChecked(), on);
        EXPECT_EQ(control<QCheckBox>(window, "chkAUTO")->isChecked(), on);
        EXPECT_EQ(control<QComboBox>(window, "cmbMINUTI")->isEnabled(), on);
    }
    // A switch in the menu is not a save.
    EXPECT_EQ(setting("Auto", "Enabled"), QStringLiteral("0"));
}

TEST_F(Controller, SaveInFavouritesKeepsThePictureOfTheLastChange)
{
    FixedClock time(QDateTime(QDate(2026, 3, 14), QTime(15, 26, 53)));
    clock = &time;
    const QString pics = dir.filePath(QStringLiteral("pics"));
    // Solid, so one pixel read at the end is enough to tell the source picture from anything else.
    const QColor colour(0x20, 0x80, 0xc0);
    ASSERT_TRUE(writeSolidPicture(pics + QStringLiteral("/only.jpg"), {320, 200}, colour));
    // The same INI shape, with one folder holding the single picture, is used again by
    // TheViewerOpenedFromThePictureListKeepsAFavourite.
    ASSERT_TRUE(
        start("[Folders]\r\nNumber=1\r\nFolder0001=" + pics.toUtf8() + "\r\nFolder1001=1\r\n"));
    ASSERT_EQ(app->images().entryCount(), 1);
    const QDir favourites(home + QStringLiteral("/userBEST"));
    auto saved = [&] { return favourites.entryList(QDir::Files); };

    // Before any change there is nothing to keep.
    choose("M_PREFER");
    // Gives any asynchronous write time to appear, so the empty check that follows means
    // something.
    QTest::qWait(200);
    EXPECT_EQ(saved(), QStringList());

    // Made before the change is asked for, so a signal emitted at once is not missed.
    QSignalSpy changed(app.get(), &ParvelaApp::wallpaperChanged);
    choose("m_upd");
    ASSERT_TRUE(waitUntil([&] { return changed.count() > 0; }));
    // The first argument of wallpaperChanged is whether the change succeeded.
    ASSERT_TRUE(changed.first().first().toBool()) << "the change failed";
    // The desktop is given a file under the program's own "desktop" folder, not the source
    // picture.
    const QByteArray toDesktop = "--set-wallpaper " + home.toUtf8() + "/desktop/";
    EXPECT_TRUE(readFile(desktopLog).startsWith(toDesktop)) << readFile(desktopLog).constData();

    choose("M_PREFER");
    ASSERT_TRUE(waitUntil([&] { return !saved().isEmpty(); })) << "no favourite was written";
    // A second wait makes sure a single "M_PREFER" writes only one file.
    QTest::qWait(200); // nothing more follows
    // Named by the program's clock.
    ASSERT_EQ(saved(), QStringList{QStringLiteral("Parvela_Best_20260314152653.jpg")});
    // The picture at its own size, not the composed wallpaper.
    const QImage favourite(favourites.filePath(saved().first()));
    // 320 by 200 is the source picture's own size, so a match shows the source was kept rather
    // than the composed wallpaper.
    EXPECT_EQ(favourite.size(), QSize(320, 200));
    // The centre pixel, (160, 100), may differ from the source colour by up to 8, which leaves
    // room for JPEG's loss.
    EXPECT_TRUE(nearColour(favourite.pixel(160, 100), colour, 8));
}

TEST_F(Controller, TheBusyIndicatorRunsWhileAPictureDownloads)
{
    // Picture 1 comes at once, picture 2 stalls after a few bytes until the
    // transfer gives up.
    HttpTestServer server;
    ASSERT_TRUE(server.listen());
    QImage picture(QSize(160, 120), QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString served = dir.filePath(QStringLiteral("1.jpg"));
    ASSERT_TRUE(picture.save(served, "JPEG"));
    server.serve(QStringLiteral("/pack/1.jpg"), readFile(served), "image/jpeg");
    // This path sends only the opening bytes and then keeps the connection quiet. With the idle
    // limit set below, the download of picture 2 is bound to fail.
    server.serveStalled(QStringLiteral("/pack/2.jpg"), "\xff\xd8", 100000);
    PackContent pack;
    pack.baseAddress = server.url(QStringLiteral("/pack/"));
    pack.images = {{QStringLiteral("1.jpg"), 100}, {QStringLiteral("2.jpg"), 100}};
    pack.stamp = QDateTime(QDate(2026, 1, 1), QTime(0, 0));
    pack.locale = QLocale::c();
    ASSERT_TRUE(QDir().mkpath(home));
    ASSERT_TRUE(writePack(home + QStringLiteral("/pack.wlp"), pack, nullptr));
    // The internet source is chosen, and the pack written just above is remembered as in use, so
    // its two pictures are listed at start-up.
    ASSERT_TRUE(start("[Auto]\r\nFromTheNet=True\r\n[NetArchive]\r\npack.wlp=1\r\n"));
    ASSERT_EQ(app->netPictures().entryCount(), 2);
    DownloadLimits limits;
    // Picture 2 then fails after about 1.5 s without data, well inside the 15 s wait further down.
    limits.idleTimeoutMs = 1500;
    app->netChange().download().setLimits(limits);

    BusyIndicator* busyIndicator =
        control<MainStatusBar>(app->window(), QStringLiteral("sBAR"))->indicator();
    EXPECT_FALSE(busyIndicator->isHidden()) << "shown at rest while the internet source is chosen";
    EXPECT_FALSE(busyIndicator->isRunning());

    // The moment the transfer ends, after the program has seen it: the
    // change itself may still be under way.
    struct AtEnd
    {
        bool running;
        bool changeGoesOn;
    };
    QList<AtEnd> atEnd;
    // Connected after the program's own connections, which were made when it was built, so the
    // program's slots for the same signal have already run. With `app` as context, the lambda is
    // dropped if the program is destroyed.
    QObject::connect(&app->netChange().download(), &PictureDownload::finished, app.get(), [&] {
        atEnd.append({busyIndicator->isRunning(), app->netChange().isBusy()});
    });

    for (const int k : {1, 2}) {
        SCOPED_TRACE(k);
        QSignalSpy changed(app.get(), &ParvelaApp::wallpaperChanged);
        // Picture k of the list is index k - 1, so pass 1 gets the served picture and pass 2 the
        // stalled one.
        ASSERT_TRUE(app->netChange().start(app->netPictures().picture(k - 1).address));
        ASSERT_TRUE(app->netChange().isBusy());
        EXPECT_FALSE(busyIndicator->isHidden());
        EXPECT_TRUE(busyIndicator->isRunning());
        if (k == 2) {
            // It moves while the download waits.
            const int before = busyIndicator->counter();
            // Only the stalled pass gives the indicator time to move. Its counter has to change
            // within one second while no data arrives.
            EXPECT_TRUE(waitUntil([&] { return busyIndicator->counter() != before; }, 1000));
        }
        ASSERT_TRUE(waitUntil([&] { return changed.count() > 0; }, 15000));
        // True only for pass 1. The stalled download reports a failed change.
        EXPECT_EQ(changed.first().first().toBool(), k == 1);
        ASSERT_EQ(atEnd.size(), k);
        // The indicator must already be stopped when the download's finished signal is seen, not
        // at some later point.
        EXPECT_FALSE(atEnd.last().running) << "still running when the download had ended";
        // After a good download the change goes on to set the wallpaper, so netChange is still
        // busy. After the failed one nothing is left to do.
        EXPECT_EQ(atEnd.last().changeGoesOn, k == 1);
        EXPECT_FALSE(busyIndicator->isRunning());
        // Stopped but still shown, because the internet source stays chosen.
        EXPECT_FALSE(busyIndicator->isHidden());
    }
}

TEST_F(Controller, TheViewerOpenedFromThePictureListKeepsAFavourite)
{
    FixedClock time(QDateTime(QDate(2026, 3, 14), QTime(9, 5, 7)));
    clock = &time;
    const QString pics = dir.filePath(QStringLiteral("pics"));
    ASSERT_TRUE(writeSolidPicture(pics + QStringLiteral("/only.jpg"), {240, 180}, Qt::darkRed));
    ASSERT_TRUE(
        start("[Folders]\r\nNumber=1\r\nFolder0001=" + pics.toUtf8() + "\r\nFolder1001=1\r\n"));
    SettingsWindow* window = app->window();
    // The list has to be on screen for visualRect and the synthesized clicks to land on a row.
    window->showNormal();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    auto* list = control<QTreeView>(window, "lvwIMGl");
    ASSERT_TRUE(list->isVisible());
    // The centre of the first row's name cell, where the right-click opens the viewer.
    const QPoint entry =
        list->visualRect(list->model()->index(0, ImageListModel::NameColumn)).center();
    QTest::mousePress(list->viewport(), Qt::RightButton, {}, entry);
    QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, entry);
    auto* viewer = window->findChild<PictureViewer*>();
    ASSERT_NE(viewer, nullptr) << "no viewer opened";
    ASSERT_TRUE(waitUntil([&] { return viewer->m_pictureLabel->isVisible(); }));
    // A single left click on the picture keeps it as a favourite.
    QTest::mousePress(viewer->m_pictureLabel, Qt::LeftButton, {},
                      viewer->m_pictureLabel->rect().center());
    QTest::mouseRelease(viewer->m_pictureLabel, Qt::LeftButton, {},
                        viewer->m_pictureLabel->rect().center());

    const QDir favourites(home + QStringLiteral("/userBEST"));
    ASSERT_TRUE(waitUntil([&] { return !favourites.entryList(QDir::Files).isEmpty(); }));
    EXPECT_EQ(favourites.entryList(QDir::Files),
              QStringList{QStringLiteral("Parvela_Best_20260314090507.jpg")});
    // 240 by 180 is the source picture's size.
    EXPECT_EQ(QImage(favourites.filePath(QStringLiteral("Parvela_Best_20260314090507.jpg"))).size(),
              QSize(240, 180));

    // The window hands the viewer its dialogs: a double-click opens the picture there.
    QTest::mouseDClick(viewer->m_pictureLabel, Qt::LeftButton, {},
                       viewer->m_pictureLabel->rect().center());
    // The double-click opens the picture's own path through the same recording dialogs the program
    // was given.
    EXPECT_EQ(dialogs.opened(), QStringList{pics + QStringLiteral("/only.jpg")});

    // Ending the program closes the viewer with the window.
    choose("M_END");
    // Picking "M_END" must hide the viewer as well as the window.
    EXPECT_FALSE(viewer->isVisible());
}

TEST_F(Controller, EsciWithUnsavedSettingsAsksAndDoesWhatTheAnswerSays)
{
    using Answer = UserDialogs::SaveAnswer;
    const struct
    {
        const char* what;
        Answer answer;
        // The settings file is replaced by a folder before "Esci", so a Save answer cannot be
        // written.
        bool blockedSave; // the file cannot be written
        bool ends;
    } cases[] = {
        {"save", Answer::Save, false, true},
        {"save that fails", Answer::Save, true, false},
        {"discard", Answer::Discard, false, true},
        {"cancel", Answer::Cancel, false, false},
    };
    // Every case starts a fresh program on the same home folder. The file one case leaves is the
    // next case's starting point, which is why a blocking folder is removed before moving on.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared so each case counts only its own dialogs.
        dialogs.calls.clear();
        // One scripted answer for the one question "Esci" should ask.
        dialogs.saveAnswers = {c.answer};
        ASSERT_TRUE(start());
        const QString ini = home + QStringLiteral("/Parvela.ini");
        // Snapshot taken before the tick, so Discard and Cancel can be checked byte for byte
        // against it.
        const QByteArray before = readFile(ini);
        control<QCheckBox>(app->window(), "chkAUTO")->click();
        ASSERT_TRUE(app->settings().hasUnsavedChanges());
        if (c.blockedSave) {
            QFile::remove(ini);
            ASSERT_TRUE(QDir().mkpath(ini));
        }

        choose("M_END");
        const QList<RecordingDialogs::Call> asked =
            dialogs.callsOf(RecordingDialogs::Call::AskToSave);
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0].owner, app->window());
        // The built-in texts, as no language file was chosen.
        EXPECT_EQ(asked[0].title, QStringLiteral("Impostazioni non salvate"));
        // The three buttons with their "&" accelerator marks: save, do not save, cancel.
        EXPECT_EQ(asked[0].choices, (QStringList{"&Salva", "&Non salvare", "Annulla"}));
        // The program ends only on a Save that worked or on Discard. Cancel and a failed save keep
        // it running, with the scheduler going.
        EXPECT_EQ(app->window()->exitRequested(), c.ends);
        EXPECT_EQ(app->scheduler().isRunning(), !c.ends);
        // Only a failed save adds a warning on top of the question.
        EXPECT_EQ(dialogs.callsOf(RecordingDialogs::Call::Tell).size(), c.blockedSave ? 1 : 0);
        if (c.blockedSave) {
            EXPECT_TRUE(app->settings().hasUnsavedChanges());
            // Without this the next case could not write its settings file either.
            ASSERT_TRUE(QDir(ini).removeRecursively());
        } else if (c.answer == Answer::Save) {
            EXPECT_EQ(setting("Auto", "Enabled"), QStringLiteral("1"));
            EXPECT_FALSE(app->settings().hasUnsavedChanges());
        } else {
            EXPECT_EQ(readFile(ini), before);
        }
        // Reset before the next start(): assigning a new program to `app` would build it while the
        // old one still lives.
        app.reset();
    }
}

TEST_F(Controller, EsciWithNothingUnsavedAsksNothing)
{
    ASSERT_TRUE(start("[Auto]\r\nEnabled=0\r\n"));
    control<QCheckBox>(app->window(), "chkRANDOM")->click();
    // A save made through the button leaves nothing unsaved, so "Esci" must ask nothing and end at
    // once.
    QTest::mouseClick(control<QPushButton>(app->window(), "cmdSAVE"), Qt::LeftButton);
    ASSERT_FALSE(app->settings().hasUnsavedChanges());
    choose("M_END");
    EXPECT_TRUE(dialogs.calls.isEmpty());
    EXPECT_TRUE(app->window()->exitRequested());
}

// "parvela --quit" and the end of the session: nobody is asked, the changes
// are dropped and the log says so. A change made from the tray menu counts:
// it is the user's change of the same setting as the window's "auto" box.
TEST_F(Controller, QuitFromOutsideAsksNothingAndLogsTheDroppedChanges)
{
    ASSERT_TRUE(start("[Auto]\r\nEnabled=0\r\n"));
    // The tray switch alone marks the settings as unsaved, as the star in the title shows.
    choose("M_AUTO");
    ASSERT_TRUE(app->settings().hasUnsavedChanges());
    EXPECT_EQ(app->window()->windowTitle(), QStringLiteral("*Parvela"));

    // Created after the switch, so only what ending the program writes is counted.
    ShellLog log;
    app->exitOnCommand(); // what the control socket's --quit does
    EXPECT_TRUE(app->window()->exitRequested());
    EXPECT_TRUE(dialogs.calls.isEmpty());
    // The dropped change never reaches the file.
    EXPECT_EQ(setting("Auto", "Enabled"), QStringLiteral("0"));
    // Exactly one such line. The joined log is printed if the count is wrong.
    EXPECT_EQ(log.count("unsaved settings changes dropped"), 1)
        << log.lines.join(u'\n').toStdString();

    // Also when the event loop just ends, as SIGTERM and the session's end
    // have it.
    app.reset();
    ASSERT_TRUE(start("[Auto]\r\nEnabled=0\r\n"));
    control<QCheckBox>(app->window(), "chkRANDOM")->click();
    // Cleared so that lines written while the first program was destroyed or the second started do
    // not count.
    log.lines.clear();
    // The loop is simply ended from inside, with no "Esci" and no command. The line must still be
    // written by the time exec() returns.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_EQ(log.count("unsaved settings changes dropped"), 1)
        << log.lines.join(u'\n').toStdString();
    EXPECT_TRUE(dialogs.calls.isEmpty());
}

TEST_F(Controller, AOneOffChangeRunLeavesNothingUnsaved)
{
    ASSERT_TRUE(start("[Auto]\r\nChangeOnRun=0\r\nCloseOnChange=0\r\n"));
    // The one-off run turns both settings on without leaving them as changes to save: no star in
    // the title, and no question or "dropped" line at the end.
    app->changeOnceThenQuit();
    EXPECT_TRUE(app->settings().changeOnRun());
    EXPECT_TRUE(app->settings().closeOnChange());
    EXPECT_FALSE(app->settings().hasUnsavedChanges());
    EXPECT_EQ(app->window()->windowTitle(), QStringLiteral("Parvela"));
    // Created after changeOnceThenQuit(), so only what "M_END" writes is counted.
    ShellLog log;
    choose("M_END");
    EXPECT_TRUE(dialogs.calls.isEmpty());
    EXPECT_EQ(log.count("dropped"), 0);
}

TEST_F(Controller, ClosingTheWindowClosesTheViewerAndThePreviewLoader)
{
    const QString pics = dir.filePath(QStringLiteral("pics"));
    ASSERT_TRUE(writeSolidPicture(pics + QStringLiteral("/only.jpg"), {64, 48}, Qt::darkRed));
    HttpTestServer server;
    ASSERT_TRUE(server.listen());
    // Sends a few bytes and then nothing, so the preview's download is still running when each way
    // of closing is tried.
    server.serveStalled(QStringLiteral("/slow.jpg"), "abc", 100000);

    // The about box is modal: with it up, Esc reaches it and not the window.
    const struct
    {
        const char* how;
        std::function<void(ParvelaApp&)> close;
        // Esc is tried without the about box: the box is modal and would take the key instead of
        // the window.
        bool withAbout;
    } ways[] = {
        {"close box", [](ParvelaApp& a) { a.window()->close(); }, true},
        {"Esc", [](ParvelaApp& a) { QTest::keyClick(a.window(), Qt::Key_Escape); }, false},
        {"tray icon", [](ParvelaApp& a) { Q_EMIT a.tray()->leftPressed(); }, true},
        {"Esci", [](ParvelaApp& a) { a.tray()->action(QStringLiteral("M_END"))->trigger(); }, true},
    };
    // Each way gets a fresh program with a viewer and a running preview, and the same four things
    // are checked after it closes.
    for (const auto& w : ways) {
        SCOPED_TRACE(w.how);
        ASSERT_TRUE(start());
        SettingsWindow* window = app->window();
        window->showNormal();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        window->showInViewer(pics + QStringLiteral("/only.jpg"));
        app->openPreview(server.url(QStringLiteral("/slow.jpg")));
        auto* viewer = window->findChild<PictureViewer*>();
        // A guarded pointer, because closing may delete the loader; the checks below accept either
        // a deleted loader or a hidden one.
        QPointer<PreviewLoader> loader = window->findChild<PreviewLoader*>();
        ASSERT_NE(viewer, nullptr);
        ASSERT_FALSE(loader.isNull());
        // Waits until the loader's status has moved past "...", so the transfer has really begun
        // before the window is closed.
        ASSERT_TRUE(waitUntil(
            [&] { return loader && loader->statusText() != QStringLiteral("..."); }, 5000));
        ASSERT_TRUE(viewer->isVisible());
        ASSERT_TRUE(loader->download().isRunning());
        if (w.withAbout)
            app->showAbout();

        w.close(*app);
        // The about box may already be destroyed, and then counts as closed.
        EXPECT_TRUE(!app->aboutBox() || !app->aboutBox()->isVisible());
        EXPECT_FALSE(viewer->isVisible());
        EXPECT_TRUE(!loader || !loader->isVisible());
        // A loader that still exists must have stopped its download, not merely hidden itself.
        EXPECT_TRUE(!loader || !loader->download().isRunning()) << "the transfer goes on";
        app.reset();
    }
}

namespace {

// A language file shipped with the program, put in the program's folder.
::testing::AssertionResult shipLanguage(const QString& home, const char* file)
{
    // PARVELA_SOURCE_DIR is a compile-time string joined to the literal, so it must be defined by
    // the build.
    const QString from = QStringLiteral(PARVELA_SOURCE_DIR "/data/") + QString::fromLatin1(file);
    // The folder is made first, because start() has not run yet and home may not exist.
    if (!QDir().mkpath(home) || !writeFile(home + u'/' + QString::fromLatin1(file), readFile(from)))
        return ::testing::AssertionFailure() << "cannot copy " << file;
    return ::testing::AssertionSuccess();
}

// An address on which nothing listens (any more).
QString refusedAddress()
{
    // Port 0 lets the system pick a free port. The server is destroyed on return, so the port it
    // held has no listener and a connection to it is refused.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return QStringLiteral("http://127.0.0.1:%1/pack/1.jpg").arg(server.serverPort());
}

} // namespace

TEST_F(Controller, AFailedDownloadEndsTheStateTextWithItsReasonAndTheLoaderSaysWhy)
{
    HttpTestServer server;
    ASSERT_TRUE(server.listen());
    server.serveStalled(QStringLiteral("/pack/stalled.jpg"), "\xff\xd8", 100000);
    ASSERT_TRUE(shipLanguage(home, "deutsch.lang"));
    DownloadLimits limits;
    // One second, so the stalled cases' messages read "1 s".
    limits.idleTimeoutMs = 1000;

    struct Case
    {
        const char* name;
        QString address;
        const char* language; // empty: the built-in texts
        QString statusText;   // status panel 1 once the transfer has ended
        QString loaderText;   // the preview loader's
    };
    const QString refused = refusedAddress();
    const QString stalled = server.url(QStringLiteral("/pack/stalled.jpg"));
    // Nothing is served under this path, so the test server answers 404.
    const QString missing = server.url(QStringLiteral("/pack/missing.jpg")); // a 404 page
    const QList<Case> cases = {
        {"refused", refused, "", "11 icError: connessione rifiutata",
         "Nessuna anteprima: connessione rifiutata"},
        {"refused", refused, "deutsch.lang", "11 icError: Verbindung abgelehnt",
         "Keine Vorschau: Verbindung abgelehnt"},
        {"stalled", stalled, "", "11 icError: tempo scaduto (nessun dato per 1 s)",
         "Nessuna anteprima: tempo scaduto (nessun dato per 1 s)"},
        {"stalled", stalled, "deutsch.lang",
         "11 icError: Zeitüberschreitung (keine Daten seit 1 s)",
         "Keine Vorschau: Zeitüberschreitung (keine Daten seit 1 s)"},
        {"404", missing, "", "11 icError: il server ha risposto HTTP 404",
         "Nessuna anteprima: il server ha risposto HTTP 404"},
        {"404", missing, "deutsch.lang", "11 icError: der Server antwortete HTTP 404",
         "Keine Vorschau: der Server antwortete HTTP 404"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.language);
        // Reset before start(), so two programs never live at once.
        app.reset();
        QByteArray ini = "[Auto]\r\nFromTheNet=True\r\n";
        // An empty language string means the built-in Italian texts, and no language section is
        // written.
        if (*c.language)
            ini += "[Language]\r\nCurrent=" + QByteArray(c.language) + "\r\n";
        ASSERT_TRUE(start(ini));
        auto* bar = control<MainStatusBar>(app->window(), QStringLiteral("sBAR"));

        // The change: the last state stays, with its reason, past the tick.
        app->netChange().download().setLimits(limits);
        QSignalSpy ended(&app->netChange(), &NetWallpaperChange::finished);
        ASSERT_TRUE(app->netChange().start(c.address));
        ASSERT_TRUE(waitUntil([&] { return ended.count() > 0; }, 15000));
        EXPECT_EQ(bar->panelText(), c.statusText);
        // The scheduler's tick is run by hand: the failure text with its reason has to survive it.
        app->scheduler().tick();
        EXPECT_EQ(bar->panelText(), c.statusText) << "cleared by the tick";

        // The preview: the loader stays open and says why it shows nothing.
        app->openPreview(c.address);
        QPointer<PreviewLoader> loader = app->window()->findChild<PreviewLoader*>();
        ASSERT_FALSE(loader.isNull());
        loader->download().setLimits(limits);
        // Waits on either the loader being deleted or its download ending; the next line tells
        // these apart.
        ASSERT_TRUE(waitUntil([&] { return loader && !loader->download().isRunning(); }, 15000));
        ASSERT_FALSE(loader.isNull()) << "closed on nothing";
        EXPECT_TRUE(loader->isVisible());
        EXPECT_EQ(loader->statusText(), c.loaderText);
        // A failed preview opens no viewer.
        EXPECT_TRUE(app->window()->findChildren<PictureViewer*>().isEmpty());
        // Closed so the next round finds only its own loader.
        loader->close();
    }
}

TEST_F(Controller, AWrongPasswordIsToldAndThePackStaysUnticked)
{
    PackContent pack;
    pack.baseAddress = QStringLiteral("http://127.0.0.1:9/locked/");
    pack.images = {{QStringLiteral("1.jpg"), 100}};
    pack.password = QStringLiteral("secret");
    pack.stamp = QDateTime(QDate(2026, 1, 1), QTime(0, 0));
    pack.locale = QLocale::c();
    ASSERT_TRUE(QDir().mkpath(home));
    ASSERT_TRUE(writePack(home + QStringLiteral("/locked.wlp"), pack, nullptr));
    ASSERT_TRUE(shipLanguage(home, "deutsch.lang"));

    struct Case
    {
        const char* language;
        QString title;
        QString text;
    };
    // The password warning in both languages, with the pack's file name in the text.
    const QList<Case> cases = {
        {"", "Password errata",
         "La password della lista locked.wlp è sbagliata: la lista resta senza spunta.\n"
         "Spuntala di nuovo per riprovare."},
        {"deutsch.lang", "Falsches Passwort",
         "Das Passwort für die Liste locked.wlp ist falsch: die Liste bleibt ohne Haken.\n"
         "Haken Sie sie erneut an, um es noch einmal zu versuchen."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(*c.language ? c.language : "built-in");
        app.reset();
        dialogs.calls.clear();
        // Remembered in use without its password: asked for at start-up.
        QByteArray ini = "[NetArchive]\r\nlocked.wlp=1\r\n";
        if (*c.language)
            ini += "[Language]\r\nCurrent=" + QByteArray(c.language) + "\r\n";
        // Differs from the pack's password only in letter case, and must still be refused.
        dialogs.passwords = {QStringLiteral("Secret")}; // the case counts
        ASSERT_TRUE(start(ini));
        // Asked once at start-up, refused with one warning, and the pack is left unticked with no
        // pictures listed.
        ASSERT_EQ(dialogs.callsOf(RecordingDialogs::Call::Password).size(), 1);
        QList<RecordingDialogs::Call> told = dialogs.callsOf(RecordingDialogs::Call::Tell);
        ASSERT_EQ(told.size(), 1);
        EXPECT_EQ(told[0].title, c.title);
        EXPECT_EQ(told[0].text, c.text);
        EXPECT_EQ(told[0].icon, QMessageBox::Warning);
        EXPECT_EQ(told[0].owner, app->window());
        EXPECT_FALSE(app->netPacks().isMarked(0));
        EXPECT_EQ(app->netPictures().entryCount(), 0);

        // Ticked by the user: a wrong answer is told the same way, a cancel is not.
        for (const bool cancel : {false, true}) {
            dialogs.calls.clear();
            // An empty optional is a cancelled password dialog.
            dialogs.passwords = {cancel ? std::optional<QString>() : QStringLiteral("nope")};
            // Ticking through the model, as the list's check box would, asks for the password
            // again.
            app->netPacks().setData(app->netPacks().index(0, NetPackListModel::UseColumn),
                                    Qt::Checked, Qt::CheckStateRole);
            ASSERT_EQ(dialogs.callsOf(RecordingDialogs::Call::Password).size(), 1);
            told = dialogs.callsOf(RecordingDialogs::Call::Tell);
            if (cancel) {
                EXPECT_TRUE(told.isEmpty());
            } else {
                ASSERT_EQ(told.size(), 1);
                EXPECT_EQ(told[0].text, c.text);
            }
            // Whether the answer was wrong or cancelled, the pack stays unticked.
            EXPECT_FALSE(app->netPacks().isMarked(0));
        }
    }
}

TEST_F(Controller, TheViewerSaysInTheUsersLanguageWhyItCannotShowAFile)
{
    const QString broken = dir.filePath(QStringLiteral("broken.jpg"));
    // The length is given because the literal holds a zero byte, where QByteArray(const char*)
    // would stop. The file is too short to be a readable picture.
    ASSERT_TRUE(writeFile(broken, QByteArray("\xff\xd8\xff\xe0\0\x10JFIF", 10)));
    ASSERT_TRUE(shipLanguage(home, "deutsch.lang"));
    const struct
    {
        const char* language;
        QString text;
    } cases[] = {
        {"", "Impossibile mostrare l'immagine\n" + broken +
                 "\nnon è un'immagine leggibile, oppure è danneggiata"},
        {"deutsch.lang", "Dieses Bild kann nicht gezeigt werden\n" + broken +
                             "\nes ist kein lesbares Bild, oder es ist beschädigt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(*c.language ? c.language : "built-in");
        app.reset();
        // Start-up is kept from changing the wallpaper before the viewer is tried.
        QByteArray ini = "[Auto]\r\nChangeOnRun=False\r\n";
        if (*c.language)
            ini += "[Language]\r\nCurrent=" + QByteArray(c.language) + "\r\n";
        ASSERT_TRUE(start(ini));
        app->window()->showInViewer(broken);
        auto* viewer = app->window()->findChild<PictureViewer*>();
        ASSERT_NE(viewer, nullptr);
        EXPECT_TRUE(viewer->isVisible());
        // The message puts the file's full path between its first and last lines.
        EXPECT_EQ(viewer->message(), c.text);
    }
}

TEST_F(Controller, EveryFigureTheWindowShowsFollowsItAtOnce)
{
    // Each step changes a figure; what shows it must say the new one right
    // away, not at the next tick of the scheduler or the next pointer move.
    FixedClock time(QDateTime(QDate(2026, 3, 14), QTime(10, 0)));
    clock = &time;
    const QString a = dir.filePath(QStringLiteral("a"));
    const QString b = dir.filePath(QStringLiteral("b"));
    // The files hold one byte each: only their number matters to the balloons, not their content.
    for (const QString& f : {a + "/1.jpg", a + "/2.jpg", b + "/3.jpg"})
        ASSERT_TRUE(writeFile(f, "x"));
    // Two folders, both unticked, and automatic mode on, so the status panel shows the time of the
    // next change.
    ASSERT_TRUE(start("[Folders]\r\nNumber=2\r\nFolder0001=" + a.toUtf8() +
                      "\r\nFolder1001=0\r\nFolder0002=" + b.toUtf8() +
                      "\r\nFolder1002=0\r\n[Auto]\r\nEnabled=1\r\n"));
    SettingsWindow* w = app->window();
    w->showNormal();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    auto* status = w->findChild<MainStatusBar*>();
    ASSERT_NE(status, nullptr);
    auto* minutes = control<QComboBox>(w, "cmbMINUTI");
    auto* folders = control<QTreeView>(w, "lvwELE");
    auto* pictures = control<QTreeView>(w, "lvwIMGl");
    // After the QTest move, a no-button MouseMove at (8, 8) is also sent straight to the viewport,
    // so the view handles a move over its first row.
    auto pointAt = [](QTreeView* list) {
        QTest::mouseMove(list->viewport(), QPoint(8, 8));
        QMouseEvent move(QEvent::MouseMove, QPointF(8, 8),
                         list->viewport()->mapToGlobal(QPointF(8, 8)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &move);
    };
    // A fatal assertion here returns only from this lambda, and the step's check then runs anyway.
    auto tick = [&](int row) {
        QAbstractItemModel* m = folders->model();
        ASSERT_TRUE(m->setData(m->index(row, 0), Qt::Checked, Qt::CheckStateRole));
    };
    auto statusText = [&] { return status->panelText(); };
    // Returns a placeholder when no balloon is up, so an expected title ending fails visibly
    // instead of matching nothing.
    auto balloonTitle = [] {
        // What the balloon's window draws, not only what it was given.
        return currentTooltip() ? currentTooltip()->shownTitle() : QStringLiteral("(no balloon)");
    };

    const struct
    {
        const char* what;
        std::function<void()> act;
        std::function<QString()> shown;
        // Holding an expected ending: with the clock fixed at 10:00, one step up of the interval
        // must give ": 10:11" and typing 25 must give ": 10:25". The balloons read ticked over all
        // folders, as in " (1/2)", or a picture count, as in " (3)".
        QString endsWith; // empty: shows nothing
    } steps[] = {
        {"interval one up", [&] { QTest::keyClick(minutes, Qt::Key_Down); }, statusText,
         QStringLiteral(": 10:11")},
        {"interval typed",
         [&] {
             minutes->lineEdit()->selectAll();
             QTest::keyClicks(minutes->lineEdit(), QStringLiteral("25"));
             QTest::keyClick(minutes->lineEdit(), Qt::Key_Return);
         },
         statusText, QStringLiteral(": 10:25")},
        {"automatic mode off", [&] { choose("M_AUTO"); }, statusText, QString()},
        {"automatic mode on", [&] { choose("M_AUTO"); }, statusText, QStringLiteral(": 10:25")},
        {"balloon of the folders", [&] { pointAt(folders); }, balloonTitle,
         QStringLiteral(" (0/2)")},
        {"a folder ticked", [&] { tick(0); }, balloonTitle, QStringLiteral(" (1/2)")},
        {"balloon of the pictures",
         [&] {
             // Waits until folder "a"'s two files are listed before pointing, so the balloon has a
             // settled figure to show.
             ASSERT_TRUE(waitUntil([&] { return app->images().entryCount() == 2; }));
             pointAt(pictures);
         },
         balloonTitle, QStringLiteral(" (2)")},
        {"another folder ticked",
         [&] {
             tick(1);
             // Ticking folder "b" adds its one file, for three in all.
             ASSERT_TRUE(waitUntil([&] { return app->images().entryCount() == 3; }));
         },
         balloonTitle, QStringLiteral(" (3)")},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        // The figure is read right after the step, with no wait, so a display that updates only on
        // the next tick or pointer move fails.
        step.act();
        const QString shown = step.shown();
        if (step.endsWith.isEmpty())
            EXPECT_TRUE(shown.isEmpty()) << shown.toStdString();
        else
            EXPECT_TRUE(shown.endsWith(step.endsWith)) << shown.toStdString();
    }
}
