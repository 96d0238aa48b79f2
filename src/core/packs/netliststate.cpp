// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/packs/netliststate.h"

#include "core/packs/netlists.h"

QString netPictureKey(const NetPicture& picture)
{
    // The NUL keeps pack and address apart, so pack "ab" with address "c" and pack "a" with
    // address "bc" get different keys.
    return picture.pack + QChar(u'\0') + picture.address;
}

ListOrder netListOrder(const NetImageListModel& list)
{
    // Keys are taken row by row in the list's present order.
    return ListOrder(list.entryCount(),
                     [&list](int row) { return netPictureKey(list.picture(row)); });
}

ListPlace takeNetPlace(const NetImageListModel& list, const ListOrder& order)
{
    const int current = list.currentRow();
    // When there is no current row, or it is out of range, an empty key is passed.
    return takePlace(list, order,
                     current >= 0 && current < list.entryCount()
                         ? netPictureKey(list.picture(current))
                         : QString());
}

void restoreNetPlace(NetImageListModel& list, const ListOrder& order, const ListPlace& place)
{
    // Marks are put back first; the current row is then looked up with the same key function that
    // netListOrder uses.
    restoreMarks(list, order, place);
    const int row = findCurrentRow(
        list.entryCount(), [&list](int r) { return netPictureKey(list.picture(r)); }, place);
    // findCurrentRow gives -1 when the remembered picture is no longer listed, and the current row
    // is then left alone.
    if (row >= 0)
        list.setCurrentRow(row);
}
