// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/library/lviewprop.h"

#include "core/library/markedlist.h"

namespace {

// Checked before any arithmetic, so extreme positions cannot overflow.
bool inList(const MarkedListModel& list, int position)
{
    // Accepts 1 through entryCount(): on a three-entry list, 0 and 4 are rejected, so position - 1
    // always names a real row.
    return position >= 1 && position <= list.entryCount();
}

} // namespace

bool lvwIsCHECKED(const MarkedListModel& list, int position)
{
    return inList(list, position) && list.isMarked(position - 1);
}

int lvwCOUNTchecked(const MarkedListModel& list)
{
    return list.markedCount();
}

// Out-of-range positions are dropped without ever calling setMarked.
void lvwSETchecked(MarkedListModel& list, int position, bool on)
{
    if (inList(list, position))
        list.setMarked(position - 1, on);
}

void lvwSETALLchecked(MarkedListModel& list, bool on)
{
    list.setAllMarked(on);
}
