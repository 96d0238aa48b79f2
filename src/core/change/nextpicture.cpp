// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/change/nextpicture.h"

#include "core/library/imagelistmodel.h"
#include "core/packs/netlists.h"

#include <QRandomGenerator>

#include <algorithm>
#include <random>

namespace {

// floor(u × n) with u = draw / 2^32, a uniform real in [0, 1), computed in
// integers so that it can never reach n.
int drawRow(std::mt19937& generator, int n)
{
    return int((quint64(generator()) * quint64(n)) >> 32);
}

int randomRow(MarkedListModel& list, int current, quint32 seed)
{
    const int n = list.entryCount();
    const bool currentFree = current >= 0 && current < n && !list.isMarked(current);
    const int candidates = n - list.markedCount() - (currentFree ? 1 : 0);
    // No unmarked picture other than the current one: after the wipe this only
    // happens with a single picture, which is then shown again.
    if (candidates <= 0)
        return std::clamp(current, 0, n - 1);

    std::mt19937 generator(seed);
    auto accepted = [&](int row) { return row != current && !list.isMarked(row); };
    // The draws of the classic rule, bounded. After the wipe there are at
    // least five candidates among n >= 6 pictures (n - 1 among fewer), so
    // running out of draws takes odds below 2^-90; the rule's own loop could
    // otherwise only end by the generator's grace.
    const qint64 maxDraws = 64 + 16 * qint64(n);
    for (qint64 i = 0; i < maxDraws; ++i) {
        const int row = drawRow(generator, n);
        if (accepted(row))
            return row;
    }
    // Same distribution, bounded time: the r-th candidate in list order.
    int r = drawRow(generator, candidates) + 1;
    for (int row = 0; row < n; ++row) {
        if (accepted(row) && --r == 0)
            return row;
    }
    return std::clamp(current, 0, n - 1); // not reached: there are `candidates` of them
}

} // namespace

int chooseNextRow(MarkedListModel& list, int currentRow, bool random, quint32 seed)
{
    const int n = list.entryCount();
    if (n <= 0)
        return -1;

    // Nearly everything shown: start afresh. Both orders do this, so marks
    // left by random order still count after a switch to list order.
    if (list.markedCount() >= n - 5)
        list.setAllMarked(false);

    if (!random)
        return currentRow < n - 1 ? currentRow + 1 : 0;
    const int row = randomRow(list, currentRow, seed);
    list.setMarked(row, true);
    return row;
}

int chooseNextLocalRow(ImageListModel& list, bool random, quint32 seed)
{
    // No picture applied yet: the list stands on its first one.
    const int row = chooseNextRow(list, std::max(list.currentRow(), 0), random, seed);
    if (row >= 0)
        list.setCurrentRow(row);
    return row;
}

int chooseNextNetRow(NetImageListModel& list, bool random, quint32 seed)
{
    const int row = chooseNextRow(list, std::max(list.currentRow(), 0), random, seed);
    if (row >= 0)
        list.setCurrentRow(row);
    return row;
}

quint32 selectionSeed()
{
    return QRandomGenerator::system()->generate();
}
