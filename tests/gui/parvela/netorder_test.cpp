// SPDX-License-Identifier: GPL-3.0-or-later

// The net list in the running program: the scheduler's changes and a
// double-click reach the choice (its rules are tested in the core), the list
// shows where the changes go on from, and a request during a download leaves
// everything alone.

#include "gui/parvela/parvelaapp.h"

#include "controls.h"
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
        // The rows handed to the change pipeline; none is downloaded.
        app.pictureChanger().setPipeline([this](ChangeSource&, int row, bool) {
            applied.append(row);
            return false;
        });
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
        EXPECT_TRUE(run.app.scheduler().changeNow());
    EXPECT_EQ(run.applied, (QList<int>{1, 2, 0, 1}));
    EXPECT_EQ(control<QTreeView>(run.app.window(), "lvwIMG")->currentIndex().row(), 1);
    EXPECT_FALSE(run.app.scheduler().nextChangeTime().isValid());
}

TEST(NetChangeOrder, ADoubleClickMarksAndAppliesAndKeepsTheScheduledTime)
{
    TempFolder dir;
    RunningApp run(netHome(dir, 5, false));
    const QDateTime next = QDateTime::currentDateTime().addSecs(600);
    run.app.scheduler().setNextChangeTime(next);
    run.app.window()->netActions()->applyPicture(3);
    EXPECT_EQ(run.applied, QList<int>{3});
    EXPECT_TRUE(run.app.netPictures().isMarked(3));
    EXPECT_EQ(run.app.netPictures().currentRow(), 3);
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
    ASSERT_TRUE(app.scheduler().changeNow());
    ASSERT_TRUE(app.isChanging());
    const int current = app.netPictures().currentRow();
    EXPECT_FALSE(app.scheduler().changeNow());
    EXPECT_FALSE(app.pictureChanger().changeNow());
    app.window()->netActions()->applyPicture((current + 1) % 8);
    EXPECT_EQ(app.netPictures().markedCount(), 1);
    EXPECT_EQ(app.netPictures().currentRow(), current);

    ASSERT_TRUE(waitUntil([&] { return done.count() > 0; }, 20000));
    EXPECT_EQ(done.takeFirst().at(0).toBool(), false);
    EXPECT_FALSE(app.isChanging());
}
