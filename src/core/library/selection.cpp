// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/library/selection.h"

#include "core/library/imagelistmodel.h"
#include "core/library/lviewprop.h"

#include <QRandomGenerator>

#include <algorithm>
#include <random>

namespace {

// floor(u × n) + 1 with u = draw / 2^32, a uniform real in [0, 1), computed
// in integers so that it can never reach n + 1.
int drawPosition(std::mt19937& generator, int n)
{
    return int((quint64(generator()) * quint64(n)) >> 32) + 1;
}

int randomPosition(MarkedListModel& list, int current, quint32 seed)
{
    const int n = list.entryCount();
    const bool currentFree = current >= 1 && current <= n && !lvwIsCHECKED(list, current);
    const int candidates = n - lvwCOUNTchecked(list) - (currentFree ? 1 : 0);
    // No unmarked picture other than the current one: after the wipe this only
    // happens with a single picture, which is then shown again.
    if (candidates <= 0)
        return std::clamp(current, 1, n);

    std::mt19937 generator(seed);
    auto accepted = [&](int k) { return k != current && !lvwIsCHECKED(list, k); };
    // The draws of the classic rule, bounded. After the wipe there are at
    // least five candidates among n >= 6 pictures (n - 1 among fewer), so
    // running out of draws takes odds below 2^-90; the rule's own loop could
    // otherwise only end by the generator's grace.
    const qint64 maxDraws = 64 + 16 * qint64(n);
    for (qint64 i = 0; i < maxDraws; ++i) {
        const int k = drawPosition(generator, n);
        if (accepted(k))
            return k;
    }
    // Same distribution, bounded time: the r-th candidate in list order.
    int r = drawPosition(generator, candidates);
    for (int k = 1; k <= n; ++k) {
        if (accepted(k) && --r == 0)
            return k;
    }
    return std::clamp(current, 1, n); // not reached: there are `candidates` of them
}

} // namespace

int chooseNextPicture(ImageListModel& list, bool random, quint32 seed)
{
    const int stored = list.currentImageIndex();
    const int k = chooseNextPosition(list, stored < 0 ? 1 : stored, random, seed);
    if (k > 0)
        list.setCurrentImageIndex(k);
    return k;
}

int chooseNextPosition(MarkedListModel& list, int current, bool random, quint32 seed)
{
    const int n = list.entryCount();
    if (n <= 0)
        return 0;

    // Nearly everything shown: start afresh. Both orders do this, so marks
    // left by random order still count after a switch to list order.
    if (lvwCOUNTchecked(list) >= n - 5)
        lvwSETALLchecked(list, false);

    int k;
    if (random) {
        k = randomPosition(list, current, seed);
        lvwSETchecked(list, k, true);
    } else {
        k = current < n ? current + 1 : 1;
    }
    return k;
}

quint32 selectionSeed()
{
    return QRandomGenerator::system()->generate();
}
