#pragma once
// Choosing the next local picture, in list order or at random without
// repeats until nearly all have been shown.

#include <QtGlobal>

class ImageListModel;

// Chooses the next position (1-based) of the list, applies the mark rules and
// stores it as the list's CurrentImageIndex. 0 for an empty list, which is
// left as it was. The seed comes from the time of day at every change.
int chooseNextPicture(ImageListModel& list, bool random, quint32 seed);

// The seed of a change: the seconds since midnight of the given local time.
quint32 selectionSeed(int secondsSinceMidnight);
