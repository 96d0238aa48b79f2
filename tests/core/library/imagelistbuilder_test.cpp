// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/library/imagelistbuilder.h"

#include "core/library/imagelistmodel.h"
#include "core/settings/settingsmodel.h"
#include "support/testfiles.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Fixture: a temporary folder with six files, a settings model, an image list and a builder wired
// to both.
class BuilderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The .txt files never show up among the listed paths expected below; empty/ holds only
        // one, so its count becomes "0".
        for (const char* f :
             {"a/x.jpg", "a/sub/y.gif", "b/z.bmp", "b/w.jpg", "b/notes.txt", "empty/readme.txt"})
            ASSERT_TRUE(writeFile(dir.filePath(QString::fromUtf8(f)), "data"));
    }
    QString folder(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    // The spy exists before rebuild() so a quick finish is not missed; waitUntil gives up after
    // 10000 ms and returns false, which callers turn into a failure instead of a hang.
    bool runRebuild()
    {
        QSignalSpy done(&builder, &ImageListBuilder::finished);
        builder.rebuild();
        return waitUntil([&] { return done.count() > 0; }, 10000);
    }

    QStringList paths() const
    {
        QStringList out;
        for (int i = 0; i < images.entryCount(); ++i)
            out << images.path(i);
        return out;
    }

    TempFolder dir;
    SettingsModel settings;
    ImageListModel images;
    ImageListBuilder builder{&settings, &images};
};

} // namespace

TEST_F(BuilderTest, TickedFoldersFillTheListAndEveryFolderGetsACount)
{
    // Each entry is path, ticked, count text.
    settings.setFolders({{folder("a"), true, {}},
                         {folder("b"), false, {}},                    // counted once, not listed
                         {folder("gone"), true, QStringLiteral("7")}, // missing: count stays
                         {folder("empty"), true, {}},
                         {folder("a"), true, {}}}); // listed twice
    images.setPaths({QStringLiteral("/old.jpg")});
    images.setMarked(0, true);
    images.setCurrentRow(0);

    ASSERT_TRUE(runRebuild());
    const QStringList a = {folder("a/sub/y.gif"), folder("a/x.jpg")};
    // The folder listed twice appears twice in full, sub/y.gif before x.jpg in each copy.
    EXPECT_EQ(paths(), a + a);
    // The rebuild replaces the old list, so its mark and current row are gone.
    EXPECT_EQ(images.currentRow(), -1);
    EXPECT_EQ(images.markedCount(), 0);
    const auto& f = settings.folders();
    EXPECT_EQ(f[0].imageCount, QStringLiteral("2"));
    EXPECT_EQ(f[1].imageCount, QStringLiteral("2"));
    EXPECT_EQ(f[2].imageCount, QStringLiteral("7"));
    EXPECT_EQ(f[3].imageCount, QStringLiteral("0"));
}

TEST_F(BuilderTest, AnUntickedFolderIsWalkedOnlyUntilItHasACount)
{
    // b holds two pictures, yet its count stays "5": an unticked folder with a count is not walked
    // again.
    settings.setFolders({{folder("b"), false, QStringLiteral("5")}});
    ASSERT_TRUE(runRebuild());
    EXPECT_EQ(settings.folders()[0].imageCount, QStringLiteral("5"));
    EXPECT_TRUE(paths().isEmpty());
}

TEST_F(BuilderTest, ARebuildAskedForDuringAnotherRunsAfterItOnTheNewFolders)
{
    settings.setFolders({{folder("a"), true, {}}});
    QSignalSpy started(&builder, &ImageListBuilder::started);
    QSignalSpy finished(&builder, &ImageListBuilder::finished);
    // Three requests, with the folders changed between them, must yield one started, one finished
    // and b's pictures rather than a's.
    builder.rebuild();
    settings.setFolders({{folder("b"), true, {}}});
    builder.rebuild();
    builder.rebuild();
    ASSERT_TRUE(waitUntil([&] { return finished.count() > 0; }, 10000));
    // The extra 100 ms gives a further run time to start, so the counts of one would catch it.
    QTest::qWait(100);
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(builder.isBusy());
    EXPECT_EQ(paths(), (QStringList{folder("b/w.jpg"), folder("b/z.bmp")}));
}
