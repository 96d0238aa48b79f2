// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Where the changes of a picture list left off, kept across runs so that a
// Parvela that changes once and ends still moves on at its next start: the
// current picture and the shown marks of the local list and of the net list,
// each with the identity of the list they belong to.
//
// The identity is a hash of the list's keys (paths, or pack and address) in
// an order of their own, so the order the list was walked or sorted in does
// not count; the marks are stored in that same order, one bit per entry.
// The file is outside input: anything that is not a whole file of this
// format reads as no state at all.

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

class ImageListModel;
class MarkedListModel;

// The place one list had after its last change.
struct ListPlace
{
    // Of the list the place was taken in; empty when there is no place.
    QByteArray identity;
    // The key of the current entry; empty when none.
    QString current;
    // The shown marks, bit r (bit r % 8 of byte r / 8) for the entry of rank
    // r in the list's order (ListOrder).
    QByteArray marks;
    quint32 entryCount = 0;

    bool isEmpty() const { return identity.isEmpty(); }
    friend bool operator==(const ListPlace&, const ListPlace&) = default;
};

struct ChangeState
{
    ListPlace local;
    ListPlace net;
    friend bool operator==(const ChangeState&, const ChangeState&) = default;
};

// The largest list a place is kept for (its marks take 8 MiB); a larger
// list's place is not written, and a file claiming one is refused.
inline constexpr quint32 MaxPlaceEntries = 1u << 26;

QByteArray encodeChangeState(const ChangeState& state);
// Anything but a whole file of this format (cut short, damaged, another
// file's content, sizes out of bounds) gives the empty state.
ChangeState decodeChangeState(const QByteArray& bytes);

// The state in the file at path; the empty state when there is none or it
// cannot be used, `problem` then saying why (left empty for a missing file).
ChangeState readChangeState(const QString& path, QString* problem = nullptr);
// Replaces the file in one step; false with the reason on failure.
bool writeChangeState(const QString& path, const ChangeState& state, QString* error = nullptr);

// The entries of a list in an order that depends on their keys alone, and
// the identity of the list: a hash of the keys in that order.
class ListOrder
{
public:
    ListOrder() = default;
    // `key` gives the key of rows 0 .. count - 1.
    ListOrder(int count, const std::function<QString(int)>& key);

    int count() const { return int(m_rows.size()); }
    // The row (0-based) of the entry of the given rank.
    int rowAt(int rank) const { return m_rows[size_t(rank)]; }
    const QByteArray& identity() const { return m_identity; }

private:
    std::vector<int> m_rows;
    QByteArray m_identity;
};

// The place of a marked list as it stands, its current entry given by key.
ListPlace takePlace(const MarkedListModel& list, const ListOrder& order, const QString& current);
// Sets the list's marks from the place when the place was taken in a list of
// the same identity; otherwise the marks stay as they are (a rebuilt list has
// none). True when the marks were taken over.
bool restoreMarks(MarkedListModel& list, const ListOrder& order, const ListPlace& place);
// The row (0-based) whose key is the place's current one; -1 when none is.
int findCurrentRow(int count, const std::function<QString(int)>& key, const ListPlace& place);

// The same for the local picture list, whose key is the full path.
ListOrder localListOrder(const ImageListModel& list);
ListPlace takeLocalPlace(const ImageListModel& list, const ListOrder& order);
// Marks taken over when the list is the same; currentRow set to the
// remembered picture wherever it is still listed, else left as it is.
void restoreLocalPlace(ImageListModel& list, const ListOrder& order, const ListPlace& place);
