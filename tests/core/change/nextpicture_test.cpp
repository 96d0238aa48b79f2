// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/change/nextpicture.h"

#include "core/library/imagelistmodel.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

QStringList pictures(int n)
{
    QStringList paths;
    paths.reserve(n);
    for (int i = 1; i <= n; ++i)
        paths.append(QStringLiteral("/pics/p%1.jpg").arg(i));
    return paths;
}

// The rows shown; each change gets a seed of its own, as selectionSeed gives.
std::vector<int> changes(ImageListModel& list, const std::vector<bool>& randomOrder,
                         quint32 firstSeed = 1)
{
    std::vector<int> shown;
    quint32 seed = firstSeed;
    for (bool random : randomOrder)
        shown.push_back(chooseNextLocalRow(list, random, seed++));
    return shown;
}

} // namespace

TEST(ChooseNextRow, FixedResults)
{
    const bool S = false, R = true;
    const struct
    {
        const char* what;
        int n;
        std::vector<bool> order;
        std::vector<int> shown;
    } cases[] = {
        {"list order from a fresh list", 3, {S, S, S, S}, {1, 2, 0, 1}},
        {"list order, one picture", 1, {S, S, S}, {0, 0, 0}},
        {"random, one picture", 1, {R, R, R}, {0, 0, 0}},
        {"random, two pictures alternate", 2, {R, R, R, R, R}, {1, 0, 1, 0, 1}},
        {"orders mixed, two pictures", 2, {R, S, R, S}, {1, 0, 1, 0}},
        {"empty list", 0, {S, R}, {-1, -1}},
    };
    for (const auto& c : cases) {
        ImageListModel list;
        list.setPaths(pictures(c.n));
        EXPECT_EQ(changes(list, c.order), c.shown) << c.what;
        EXPECT_EQ(list.currentRow(), c.n == 0 ? -1 : c.shown.back()) << c.what;
    }
}

TEST(ChooseNextRow, ListOrderFollowsTheStoredRow)
{
    // A double click may have stored any row; below 0 none is stored, and the
    // list stands on its first picture.
    const struct
    {
        int stored;
        int n;
        int next;
    } cases[] = {
        {-1, 5, 1}, {-7, 5, 1}, {0, 5, 1}, {3, 5, 4}, {4, 5, 0}, {8, 5, 0}, {-1, 1, 0},
    };
    for (const auto& c : cases) {
        ImageListModel list;
        list.setPaths(pictures(c.n));
        list.setCurrentRow(c.stored);
        EXPECT_EQ(chooseNextLocalRow(list, false, 0), c.next) << c.stored << "/" << c.n;
        EXPECT_EQ(list.markedCount(), 0);
    }
}

TEST(ChooseNextRow, WipeRuleInBothOrders)
{
    // Twenty pictures: fifteen random changes leave 15 >= 20 - 5 marks, so
    // the next change, in either order, wipes them first. A change in list
    // order on the way keeps the marks and sets none.
    for (bool lastRandom : {true, false}) {
        ImageListModel list;
        list.setPaths(pictures(20));
        quint32 seed = 100;
        for (int i = 1; i <= 15; ++i) {
            if (i == 8) {
                const int before = list.currentRow();
                EXPECT_EQ(chooseNextLocalRow(list, false, seed++), (before + 1) % 20);
                EXPECT_EQ(list.markedCount(), 7);
            }
            const int row = chooseNextLocalRow(list, true, seed++);
            EXPECT_TRUE(list.isMarked(row));
            EXPECT_EQ(list.markedCount(), i);
        }
        const int row = chooseNextLocalRow(list, lastRandom, seed);
        EXPECT_EQ(list.markedCount(), lastRandom ? 1 : 0) << lastRandom;
        EXPECT_EQ(list.isMarked(row), lastRandom);
    }
}

TEST(ChooseNextRow, RandomNeverRepeatsNorHangs)
{
    // Sizes 1..30 from every kind of start: fresh, everything marked, all but
    // one marked, the current one the only unmarked picture.
    for (int n = 1; n <= 30; ++n) {
        for (quint32 seed = 0; seed < 40; ++seed) {
            for (int start = 0; start < 4; ++start) {
                ImageListModel list;
                list.setPaths(pictures(n));
                if (start >= 1)
                    list.setAllMarked(true);
                if (start == 2)
                    list.setMarked(int(seed % quint32(n)), false);
                if (start == 3) {
                    list.setCurrentRow(n - 1);
                    list.setMarked(n - 1, false);
                }
                for (int change = 0; change < 3; ++change) {
                    const int current = std::max(list.currentRow(), 0);
                    const int marked = list.markedCount();
                    const bool wipes = marked >= n - 5;
                    const int row = chooseNextLocalRow(list, true, seed * 7 + quint32(change));
                    ASSERT_GE(row, 0);
                    ASSERT_LT(row, n);
                    if (n >= 2) {
                        ASSERT_NE(row, current) << n << " " << seed;
                    }
                    ASSERT_TRUE(list.isMarked(row));
                    // Without a wipe the count grows by one: the row was unmarked.
                    ASSERT_EQ(list.markedCount(), wipes ? 1 : marked + 1) << n << " " << seed;
                    ASSERT_EQ(list.currentRow(), row);
                }
            }
        }
    }
}

TEST(ChooseNextRow, RandomDrawsOnlyUnmarkedPictures)
{
    // Twelve pictures, six marked (12 - 6 < 12 - 5: no wipe): the next one
    // must come from the other six, minus the current one.
    for (quint32 seed = 0; seed < 200; ++seed) {
        ImageListModel list;
        list.setPaths(pictures(12));
        for (int row : {0, 2, 4, 6, 8, 10})
            list.setMarked(row, true);
        list.setCurrentRow(1);
        const int row = chooseNextLocalRow(list, true, seed);
        ASSERT_TRUE(row == 3 || row == 5 || row == 7 || row == 9 || row == 11) << row;
    }
}

TEST(ChooseNextRow, RandomReachesEveryPictureButTheCurrent)
{
    // A fresh list counts as standing on its first picture: it never comes first,
    // every other picture does (the last one included).
    constexpr int n = 10;
    std::set<int> seen;
    for (quint32 seed = 0; seed < 2000; ++seed) {
        ImageListModel list;
        list.setPaths(pictures(n));
        seen.insert(chooseNextLocalRow(list, true, seed));
    }
    std::set<int> expected;
    for (int row = 1; row < n; ++row)
        expected.insert(row);
    EXPECT_EQ(seen, expected);

    // The seed alone decides.
    ImageListModel a, b;
    a.setPaths(pictures(1000));
    b.setPaths(pictures(1000));
    EXPECT_EQ(changes(a, std::vector<bool>(50, true), 4242),
              changes(b, std::vector<bool>(50, true), 4242));
}

TEST(ChooseNextRow, LargeListNearlyAllShown)
{
    // A million pictures with only six unmarked, the current one among them.
    constexpr int n = 1'000'000;
    ImageListModel list;
    list.setPaths(pictures(n));
    list.setAllMarked(true);
    const int free[] = {2, 39'999, 499'999, 999'998, 999'999, 123'456};
    for (int row : free)
        list.setMarked(row, false);
    list.setCurrentRow(499'999);
    const int row = chooseNextLocalRow(list, true, 99);
    EXPECT_TRUE(row == 2 || row == 39'999 || row == 999'998 || row == 999'999 || row == 123'456)
        << row;
    EXPECT_EQ(list.markedCount(), n - 5);
}

TEST(SelectionSeed, ChangesInTheSameSecondDrawApart)
{
    // A seed taken from the clock was the same for every change of one second,
    // so runs started together drew the same picture.
    std::set<quint32> seeds;
    for (int i = 0; i < 16; ++i)
        seeds.insert(selectionSeed());
    EXPECT_GT(seeds.size(), 8u);
}
