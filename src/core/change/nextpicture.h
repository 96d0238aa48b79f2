// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Choosing the next picture of a list, in list order or at random without
// repeats until nearly all have been shown. Rows count from 0.

#include <QtGlobal>

class ImageListModel;
class MarkedListModel;
class NetImageListModel;

// Chooses the row after `currentRow` by the mark rules: in list order the
// following row (the first after the last), at random an unmarked row other
// than the current one, then marked shown. When nearly every picture has been
// shown the marks are wiped first, in either order. -1 for an empty list,
// which is left as it was. Each change takes a seed of its own
// (selectionSeed).
int chooseNextRow(MarkedListModel& list, int currentRow, bool random, quint32 seed);

// The next row of the local list, going on from its currentRow (a
// fresh list counts as standing on its first picture), kept as the new one.
int chooseNextLocalRow(ImageListModel& list, bool random, quint32 seed);

// The next row of the net list, going on from its current entry, kept as the
// new current entry.
int chooseNextNetRow(NetImageListModel& list, bool random, quint32 seed);

// The seed of a change, from the system's entropy: runs that start at the
// same moment, or one after another, do not draw alike.
quint32 selectionSeed();
