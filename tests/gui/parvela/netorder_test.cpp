// SPDX-License-Identifier: GPL-3.0-or-later

// Which picture of the net list a change takes: in list order from the
// selected entry, at random without repeats, and by double-click; and what a
// request during a change leaves alone.

#include "gui/parvela/parvelaapp.h"

#include "controls.h"
#include "core/library/lviewprop.h"
#include "core/packs/packformat.h"
#include "gui/parvela/netlistactions.h"
#include "gui/parvela/settingswindow.h"
#include "support/recordingdialogs.h"
#include "support/testfiles.h"

#include <QDir>
#include <QSignalSpy>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// Parvela's folder with one plain pack of `count` pictures, in use, and the
// internet source chosen.
QString netHome(const TempFolder& dir, int count, bool random)
{
    const QString home = dir.filePath(QStringLiteral("home"));
    EXPECT_TRUE(QDir().mkpath(home));
    PackContent pack;
    pack.baseAddress = QStringLiteral("http://127.0.0.1:9/pack/");
    for (int i = 1; i <= count; ++i)
        pack.images.append({QStringLiteral("%1.jpg").arg(i), 100});
    pack.stamp = QDateTime(QDate(2026, 1, 1), QTime(0, 0));
    pack.locale = QLocale::c();
    EXPECT_TRUE(writePack(home + QStringLiteral("/pack.wlp"), pack, nullptr));
    EXPECT_TRUE(writeFile(home + QStringLiteral("/Parvela.ini"),
                          QByteArray("[Auto]\r\nFromTheNet=True\r\nRandom=") +
                              (random ? "1" : "0") + "\r\n[NetArchive]\r\npack.wlp=1\r\n"));
    return home;
}

struct RunningApp
{
    RunningApp(const QString& home)
        : app(AppPaths::inFolder(home), &SystemClock::instance(), &dialogs)
    {
        app.setApplyNetPicture([this](int k) { applied.append(k); });
        QSignalSpy ready(&app, &ParvelaApp::startUpFinished);
        EXPECT_TRUE(app.startUp());
        EXPECT_TRUE(waitUntil([&] { return ready.count() > 0; }, 10000));
    }
    RecordingDialogs dialogs;
    ParvelaApp app;
    QList<int> applied;
};

} // namespace

TEST(NetChangeOrder, InListOrderFromTheSelectedPicture)
{
    TempFolder dir;
    RunningApp run(netHome(dir, 3, false));
    ASSERT_EQ(run.app.netPictures().entryCount(), 3);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(run.app.scheduler().cambiaADESSO());
    EXPECT_EQ(run.applied, (QList<int>{2, 3, 1, 2}));
    EXPECT_EQ(run.app.netPictures().markedCount(), 0);
    EXPECT_EQ(control<QTreeView>(run.app.window(), "lvwIMG")->currentIndex().row(), 1);
    EXPECT_FALSE(run.app.scheduler().nextChangeTime().isValid());

    // A picture the user pressed is where the next change goes on from.
    run.app.netPictures().setCurrentPosition(1);
    run.app.scheduler().cambiaADESSO();
    EXPECT_EQ(run.applied.back(), 2);
}

TEST(NetChangeOrder, AtRandomWithoutRepeats)
{
    {
        SCOPED_TRACE("two pictures alternate");
        TempFolder dir;
        RunningApp run(netHome(dir, 2, true));
        for (int i = 0; i < 6; ++i)
            run.app.scheduler().cambiaADESSO();
        ASSERT_EQ(run.applied.size(), 6);
        for (int i = 1; i < 6; ++i)
            EXPECT_NE(run.applied[i], run.applied[i - 1]);
    }
    {
        SCOPED_TRACE("twenty pictures: fifteen differ, then the marks are cleared");
        TempFolder dir;
        RunningApp run(netHome(dir, 20, true));
        for (int i = 0; i < 15; ++i)
            run.app.scheduler().cambiaADESSO();
        EXPECT_EQ(QSet<int>(run.applied.begin(), run.applied.end()).size(), 15);
        EXPECT_EQ(run.app.netPictures().markedCount(), 15);
        run.app.scheduler().cambiaADESSO();
        EXPECT_EQ(run.app.netPictures().markedCount(), 1);
    }
    {
        SCOPED_TRACE("a single picture is shown again");
        TempFolder dir;
        RunningApp run(netHome(dir, 1, true));
        run.app.scheduler().cambiaADESSO();
        run.app.scheduler().cambiaADESSO();
        EXPECT_EQ(run.applied, (QList<int>{1, 1}));
    }
}

TEST(NetChangeOrder, ADoubleClickMarksAndAppliesAndKeepsTheScheduledTime)
{
    TempFolder dir;
    RunningApp run(netHome(dir, 5, false));
    const QDateTime next = QDateTime::currentDateTime().addSecs(600);
    run.app.scheduler().setNextChangeTime(next);
    run.app.window()->netActions()->applyPicture(3);
    EXPECT_EQ(run.applied, QList<int>{4});
    EXPECT_TRUE(lvwIsCHECKED(run.app.netPictures(), 4));
    EXPECT_EQ(run.app.netPictures().currentPosition(), 4);
    EXPECT_EQ(run.app.scheduler().nextChangeTime(), next);
}

TEST(NetChangeOrder, ARequestDuringADownloadChoosesAndMarksNothing)
{
    // The pack's server does not answer (port 9, discard, is closed here):
    // the first change is still downloading while the others are asked for.
    TempFolder dir;
    const QString home = netHome(dir, 8, true);
    RecordingDialogs dialogs;
    ParvelaApp app(AppPaths::inFolder(home), &SystemClock::instance(), &dialogs);
    QSignalSpy ready(&app, &ParvelaApp::startUpFinished);
    ASSERT_TRUE(app.startUp());
    ASSERT_TRUE(waitUntil([&] { return ready.count() > 0; }, 10000));

    QSignalSpy done(&app, &ParvelaApp::wallpaperChanged);
    ASSERT_TRUE(app.scheduler().cambiaADESSO());
    ASSERT_TRUE(app.isChanging());
    const int current = app.netPictures().currentPosition();
    EXPECT_FALSE(app.scheduler().cambiaADESSO());
    app.cambiaDESKTOPnet();
    app.window()->netActions()->applyPicture((current % 8));
    EXPECT_EQ(app.netPictures().markedCount(), 1);
    EXPECT_EQ(app.netPictures().currentPosition(), current);

    ASSERT_TRUE(waitUntil([&] { return done.count() > 0; }, 20000));
    EXPECT_EQ(done.takeFirst().at(0).toBool(), false);
    EXPECT_FALSE(app.isChanging());
}
