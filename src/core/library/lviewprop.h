// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The mark operations shared by the four lists, with 1-based positions.
// Positions outside the list read as unmarked and are otherwise ignored.

class MarkedListModel;

bool lvwIsCHECKED(const MarkedListModel& list, int position);
int lvwCOUNTchecked(const MarkedListModel& list);
void lvwSETchecked(MarkedListModel& list, int position, bool on);
void lvwSETALLchecked(MarkedListModel& list, bool on);
