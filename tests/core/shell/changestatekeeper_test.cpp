// SPDX-License-Identifier: GPL-3.0-or-later

// Runs that each change once and end, as `parvela --change` does: every run
// reads where the one before left off, once its lists are built.

#include "core/shell/changestatekeeper.h"

#include "core/change/nextpicture.h"
#include "core/library/imagelistmodel.h"
#include "core/packs/netlists.h"
#include "support/testfiles.h"

#include <gtest/gtest.h>

#include <set>

namespace {

QStringList pictures(int n)
{
    QStringList paths;
    for (int i = 1; i <= n; ++i)
        paths.append(QStringLiteral("/pics/p%1.jpg").arg(i));
    return paths;
}

std::vector<NetPicture> netPictures(int n)
{
    std::vector<NetPicture> out;
    for (int i = 1; i <= n; ++i)
        out.push_back({QStringLiteral("http://127.0.0.1/%1.jpg").arg(i), QStringLiteral("1 KB"),
                       i <= n / 2 ? QStringLiteral("a.wlp") : QStringLiteral("b.wlp")});
    return out;
}

class OneShotRuns : public ::testing::Test
{
protected:
    // One run: the state read at start, the lists built, one change.
    QString changeLocal(const QStringList& paths, bool random)
    {
        ImageListModel images;
        NetImageListModel net;
        ChangeStateKeeper keeper(path, &images, &net);
        keeper.load();
        images.setPaths(paths);
        const int row = chooseNextLocalRow(images, random, selectionSeed());
        EXPECT_TRUE(keeper.saveLocal());
        return row >= 0 ? images.path(row) : QString();
    }

    QString changeNet(int n, bool random)
    {
        ImageListModel images;
        NetImageListModel net;
        ChangeStateKeeper keeper(path, &images, &net);
        keeper.load();
        net.setPictures(netPictures(n));
        const int row = chooseNextNetRow(net, random, selectionSeed());
        EXPECT_TRUE(keeper.saveNet());
        return net.picture(row).address;
    }

    TempFolder dir;
    QString path = dir.filePath(QStringLiteral("Parvela.state"));
};

} // namespace

TEST_F(OneShotRuns, ListOrderMovesOnFromRunToRun)
{
    QStringList shown;
    for (int run = 0; run < 4; ++run)
        shown.append(changeLocal(pictures(3), false));
    // The first run as a list seen for the first time: the second picture.
    EXPECT_EQ(shown, QStringList({QStringLiteral("/pics/p2.jpg"), QStringLiteral("/pics/p3.jpg"),
                                  QStringLiteral("/pics/p1.jpg"), QStringLiteral("/pics/p2.jpg")}));

    // A picture added: the list is another, but the current one is still in
    // it, and the next run goes on from there.
    EXPECT_EQ(changeLocal(QStringList{QStringLiteral("/pics/p0.jpg")} + pictures(3), false),
              QStringLiteral("/pics/p3.jpg"));
}

TEST_F(OneShotRuns, RandomOrderNeverRepeatsUntilTheWipe)
{
    // Twelve pictures: seven changes mark seven before the wipe rule clears them.
    std::set<QString> local, net;
    for (int run = 0; run < 7; ++run) {
        local.insert(changeLocal(pictures(12), true));
        net.insert(changeNet(12, true));
    }
    EXPECT_EQ(local.size(), 7u);
    EXPECT_EQ(net.size(), 7u);
}

TEST_F(OneShotRuns, NetListOrderMovesOnAndKeepsTheLocalPlace)
{
    EXPECT_EQ(changeLocal(pictures(3), false), QStringLiteral("/pics/p2.jpg"));
    QStringList shown;
    for (int run = 0; run < 3; ++run)
        shown.append(changeNet(4, false));
    EXPECT_EQ(shown, QStringList({QStringLiteral("http://127.0.0.1/2.jpg"),
                                  QStringLiteral("http://127.0.0.1/3.jpg"),
                                  QStringLiteral("http://127.0.0.1/4.jpg")}));
    // Writing the net place kept the local one.
    EXPECT_EQ(changeLocal(pictures(3), false), QStringLiteral("/pics/p3.jpg"));
}
