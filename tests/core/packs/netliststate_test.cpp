// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/packs/netliststate.h"

#include "core/packs/netlists.h"

#include <gtest/gtest.h>

namespace {

// Packs a and b, three pictures each; b repeats an address of a.
std::vector<NetPicture> packsAB(bool withA = true)
{
    std::vector<NetPicture> out;
    auto add = [&](const char* pack, const char* address) {
        out.push_back(
            {QString::fromLatin1(address), QStringLiteral("???"), QString::fromLatin1(pack)});
    };
    if (withA) {
        add("a.wlp", "http://h/1.jpg");
        add("a.wlp", "http://h/2.jpg");
        add("a.wlp", "http://h/3.jpg");
    }
    add("b.wlp", "http://h/1.jpg");
    add("b.wlp", "http://h/4.jpg");
    add("b.wlp", "http://h/5.jpg");
    return out;
}

} // namespace

TEST(NetListState, PlaceIsKnownByPackAndAddress)
{
    NetImageListModel before;
    before.setPictures(packsAB());
    before.setMarked(1, true);
    before.setMarked(3, true); // b's 1.jpg, not a's
    before.setCurrentRow(4);   // b's 4.jpg
    // The place remembers marks and the current row by pack and address, so row 3 stands for b's
    // 1.jpg rather than a's.
    const ListPlace place = takeNetPlace(before, netListOrder(before));

    const struct
    {
        const char* what;
        std::vector<NetPicture> pictures;
        std::vector<int> marked;
        int current;
    } cases[] = {
        {"the same packs", packsAB(), {1, 3}, 4},
        {"pack a no longer in use", packsAB(false), {}, 1},
    };
    for (const auto& c : cases) {
        NetImageListModel after;
        after.setPictures(c.pictures);
        restoreNetPlace(after, netListOrder(after), place);
        std::vector<int> marked;
        for (int row = 0; row < after.entryCount(); ++row) {
            if (after.isMarked(row))
                marked.push_back(row);
        }
        EXPECT_EQ(marked, c.marked) << c.what;
        EXPECT_EQ(after.currentRow(), c.current) << c.what;
    }
}
