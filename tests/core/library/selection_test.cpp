// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/library/imagelistmodel.h"
#include "core/library/selection.h"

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

// Each change gets a seed of its own, as selectionSeed gives.
std::vector<int> changes(ImageListModel& list, const std::vector<bool>& randomOrder,
                         quint32 firstSeed = 1)
{
    std::vector<int> shown;
    quint32 seed = firstSeed;
    for (bool random : randomOrder)
        shown.push_back(chooseNextPicture(list, random, seed++));
    return shown;
}

} // namespace

TEST(ChooseNextPicture, FixedResults)
{
    const bool S = false, R = true;
    const struct
    {
        const char* what;
        int n;
        std::vector<bool> order;
        std::vector<int> shown;
    } cases[] = {
        {"list order from a fresh list", 3, {S, S, S, S}, {2, 3, 1, 2}},
        {"list order, one picture", 1, {S, S, S}, {1, 1, 1}},
        {"random, one picture", 1, {R, R, R}, {1, 1, 1}},
        {"random, two pictures alternate", 2, {R, R, R, R, R}, {2, 1, 2, 1, 2}},
        {"orders mixed, two pictures", 2, {R, S, R, S}, {2, 1, 2, 1}},
        {"empty list", 0, {S, R}, {0, 0}},
    };
    for (const auto& c : cases) {
        ImageListModel list;
        list.setPaths(pictures(c.n));
        EXPECT_EQ(changes(list, c.order), c.shown) << c.what;
        EXPECT_EQ(list.currentImageIndex(), c.n == 0 ? -1 : c.shown.back()) << c.what;
    }
}

TEST(ChooseNextPicture, ListOrderFollowsTheStoredIndex)
{
    // A double click may have stored any position; 0 is what an unreadable
    // index reads as.
    const struct
    {
        int stored;
        int n;
        int next;
    } cases[] = {
        {-1, 5, 2}, {-7, 5, 2}, {0, 5, 1}, {1, 5, 2}, {4, 5, 5}, {5, 5, 1}, {9, 5, 1}, {-1, 1, 1},
    };
    for (const auto& c : cases) {
        ImageListModel list;
        list.setPaths(pictures(c.n));
        list.setCurrentImageIndex(c.stored);
        EXPECT_EQ(chooseNextPicture(list, false, 0), c.next) << c.stored << "/" << c.n;
        EXPECT_EQ(list.markedCount(), 0);
    }
}

TEST(ChooseNextPicture, WipeRuleInBothOrders)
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
                const int before = list.currentImageIndex();
                EXPECT_EQ(chooseNextPicture(list, false, seed++), before % 20 + 1);
                EXPECT_EQ(list.markedCount(), 7);
            }
            const int k = chooseNextPicture(list, true, seed++);
            EXPECT_TRUE(list.isMarked(k - 1));
            EXPECT_EQ(list.markedCount(), i);
        }
        const int k = chooseNextPicture(list, lastRandom, seed);
        EXPECT_EQ(list.markedCount(), lastRandom ? 1 : 0) << lastRandom;
        EXPECT_EQ(list.isMarked(k - 1), lastRandom);
    }
}

TEST(ChooseNextPicture, RandomNeverRepeatsNorHangs)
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
                    list.setCurrentImageIndex(n);
                    list.setMarked(n - 1, false);
                }
                for (int change = 0; change < 3; ++change) {
                    const int current = std::max(list.currentImageIndex(), 1);
                    const int marked = list.markedCount();
                    const bool wipes = marked >= n - 5;
                    const int k = chooseNextPicture(list, true, seed * 7 + quint32(change));
                    ASSERT_GE(k, 1);
                    ASSERT_LE(k, n);
                    if (n >= 2) {
                        ASSERT_NE(k, current) << n << " " << seed;
                    }
                    ASSERT_TRUE(list.isMarked(k - 1));
                    // Without a wipe the count grows by one: k was unmarked.
                    ASSERT_EQ(list.markedCount(), wipes ? 1 : marked + 1) << n << " " << seed;
                    ASSERT_EQ(list.currentImageIndex(), k);
                }
            }
        }
    }
}

TEST(ChooseNextPicture, RandomDrawsOnlyUnmarkedPictures)
{
    // Twelve pictures, six marked (12 - 6 < 12 - 5: no wipe): the next one
    // must come from the other six, minus the current one.
    for (quint32 seed = 0; seed < 200; ++seed) {
        ImageListModel list;
        list.setPaths(pictures(12));
        for (int position : {1, 3, 5, 7, 9, 11})
            list.setMarked(position - 1, true);
        list.setCurrentImageIndex(2);
        const int k = chooseNextPicture(list, true, seed);
        ASSERT_TRUE(k == 4 || k == 6 || k == 8 || k == 10 || k == 12) << k;
    }
}

TEST(ChooseNextPicture, RandomReachesEveryPictureButTheCurrent)
{
    // A fresh list counts as standing on picture 1: it never comes first,
    // every other picture does (the last one included).
    constexpr int n = 10;
    std::set<int> seen;
    for (quint32 seed = 0; seed < 2000; ++seed) {
        ImageListModel list;
        list.setPaths(pictures(n));
        seen.insert(chooseNextPicture(list, true, seed));
    }
    std::set<int> expected;
    for (int k = 2; k <= n; ++k)
        expected.insert(k);
    EXPECT_EQ(seen, expected);

    // The seed alone decides.
    ImageListModel a, b;
    a.setPaths(pictures(1000));
    b.setPaths(pictures(1000));
    EXPECT_EQ(changes(a, std::vector<bool>(50, true), 4242),
              changes(b, std::vector<bool>(50, true), 4242));
}

TEST(ChooseNextPicture, LargeListNearlyAllShown)
{
    // A million pictures with only six unmarked, the current one among them.
    constexpr int n = 1'000'000;
    ImageListModel list;
    list.setPaths(pictures(n));
    list.setAllMarked(true);
    const int free[] = {3, 40'000, 500'000, 999'999, 1'000'000, 123'457};
    for (int position : free)
        list.setMarked(position - 1, false);
    list.setCurrentImageIndex(500'000);
    const int k = chooseNextPicture(list, true, 99);
    EXPECT_TRUE(k == 3 || k == 40'000 || k == 999'999 || k == 1'000'000 || k == 123'457) << k;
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
