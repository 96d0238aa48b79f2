// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Choosing the next local picture, in list order or at random without
// repeats until nearly all have been shown.

#include <QtGlobal>

class ImageListModel;
class MarkedListModel;

// Chooses the next position (1-based) of the list, applies the mark rules and
// stores it as the list's CurrentImageIndex. 0 for an empty list, which is
// left as it was. Each change takes a seed of its own (selectionSeed).
int chooseNextPicture(ImageListModel& list, bool random, quint32 seed);

// The same rules on any marked list, going on from the given current
// position (1-based); the caller keeps the result as its new current entry.
int chooseNextPosition(MarkedListModel& list, int current, bool random, quint32 seed);

// The seed of a change, from the system's entropy: runs that start at the
// same moment, or one after another, do not draw alike.
quint32 selectionSeed();
