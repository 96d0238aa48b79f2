// The running program without a notification area, on the offscreen
// platform: start-up builds the picture list, and every change goes through
// the local choice.

#include "shell/parvelaapp.h"

#include "support/testfiles.h"
#include "ui/settingswindow.h"

#include <QSignalSpy>
#include <QTreeView>

#include <gtest/gtest.h>

TEST(ParvelaApp, StartUpBuildsThePictureListAndChangesChooseFromIt)
{
    TempFolder dir;
    for (const char* f : {"pics/1.jpg", "pics/2.jpg", "pics/3.jpg"})
        ASSERT_TRUE(writeFile(dir.filePath(QString::fromUtf8(f)), "x"));
    const QString home = dir.filePath(QStringLiteral("home"));
    ASSERT_TRUE(writeFile(home + QStringLiteral("/Parvela.ini"),
                          "[Folders]\r\nNumber=1\r\nFolder0001=" + dir.filePath(QStringLiteral("pics")).toUtf8()
                              + "\r\nFolder1001=1\r\n[Auto]\r\nChangeOnRun=1\r\n"));

    ParvelaApp app(AppPaths::inFolder(home));
    QList<int> applied;
    app.setApplyPicture([&](int k) { applied.append(k); });
    QSignalSpy ready(&app, &ParvelaApp::startUpFinished);
    ASSERT_TRUE(app.startUp());
    ASSERT_TRUE(waitUntil([&] { return ready.count() > 0; }, 10000));

    EXPECT_EQ(app.images().entryCount(), 3);
    EXPECT_EQ(app.settings().folders()[0].imageCount, QStringLiteral("3"));
    EXPECT_EQ(applied, QList<int>{2}); // change on start, sequential, fresh list
    EXPECT_EQ(app.window()->lvwIMGl->currentIndex().row(), 1);
    EXPECT_FALSE(app.scheduler().nextChangeTime().isValid());
    EXPECT_TRUE(app.scheduler().isRunning());

    app.scheduler().cambiaADESSO();
    app.scheduler().cambiaADESSO();
    EXPECT_EQ(applied, (QList<int>{2, 3, 1}));

    // Unticking the folder empties the list; a change then does nothing.
    QSignalSpy rebuilt(&app.imageListBuilder(), &ImageListBuilder::finished);
    app.settings().setFolders({{dir.filePath(QStringLiteral("pics")), false, QStringLiteral("3")}});
    app.imageListBuilder().rebuild();
    ASSERT_TRUE(waitUntil([&] { return rebuilt.count() > 0; }, 10000));
    EXPECT_EQ(app.images().entryCount(), 0);
    app.scheduler().cambiaADESSO();
    EXPECT_EQ(applied.size(), 3);
    EXPECT_TRUE(app.scheduler().isRunning()); // restored after the rebuild
}
