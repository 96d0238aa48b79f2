// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Where the changes of the net picture list left off (see ChangeState): an
// entry is known by its pack and its address, so the same address in two
// packs is two entries, as in the list.

#include "core/library/changestate.h"

class NetImageListModel;
struct NetPicture;

// The key of a net picture: the pack's file name, a NUL, the address.
QString netPictureKey(const NetPicture& picture);

ListOrder netListOrder(const NetImageListModel& list);
ListPlace takeNetPlace(const NetImageListModel& list, const ListOrder& order);
// Marks taken over when the list is the same; the remembered picture made
// current wherever it is still listed, else the current entry stays.
void restoreNetPlace(NetImageListModel& list, const ListOrder& order, const ListPlace& place);
