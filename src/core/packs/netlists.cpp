// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/packs/netlists.h"

#include <QLocale>

namespace {

// Used by both data() methods: checkIndex with these options rejects an invalid index, a row or
// column out of range, and any index with a valid parent, so the vector reads that follow stay in
// bounds.
constexpr auto ParentInvalid = QAbstractItemModel::CheckIndexOption::IndexIsValid |
                               QAbstractItemModel::CheckIndexOption::ParentIsInvalid;

} // namespace

// ---------------------------------------------------------------- packs

NetPackListModel::NetPackListModel(QObject* parent)
    : UseMarkListModel({QStringLiteral("usa"), QStringLiteral("archivi"),
                        QStringLiteral("immagini"), QStringLiteral("dummy")},
                       parent)
{
}

void NetPackListModel::setPacks(std::vector<NetPack> packs)
{
    // A whole reset, as the row count and every column may change at once; packsChanged follows so
    // the settings see the new list.
    beginResetModel();
    m_packs = std::move(packs);
    endResetModel();
    Q_EMIT packsChanged();
}

void NetPackListModel::setAccepted(int row, const QByteArray& enciphered)
{
    // Out of range or the same enciphered value: no signal, so writing an unchanged answer again
    // does not touch the settings.
    if (row < 0 || row >= entryCount() || m_packs[size_t(row)].accepted == enciphered)
        return;
    m_packs[size_t(row)].accepted = enciphered;
    Q_EMIT dataChanged(index(row, AcceptedColumn), index(row, AcceptedColumn));
    Q_EMIT packsChanged();
}

bool NetPackListModel::isMarked(int row) const
{
    return row >= 0 && row < entryCount() && m_packs[size_t(row)].checked;
}

bool NetPackListModel::writeMark(int row, bool on)
{
    // False when nothing changed, so setMarked and setAllMarked only signal for rows that really
    // flipped.
    if (row < 0 || row >= entryCount() || m_packs[size_t(row)].checked == on)
        return false;
    m_packs[size_t(row)].checked = on;
    Q_EMIT dataChanged(index(row, UseColumn), index(row, UseColumn), {Qt::CheckStateRole});
    Q_EMIT packsChanged();
    return true;
}

void NetPackListModel::setMarked(int row, bool on)
{
    writeMark(row, on);
}

// One packsChanged per flipped row: ticking all of five packs with two already on emits three
// dataChanged and three packsChanged.
void NetPackListModel::setAllMarked(bool on)
{
    for (int row = 0; row < entryCount(); ++row)
        writeMark(row, on);
}

int NetPackListModel::markedCount() const
{
    int count = 0;
    for (const NetPack& pack : m_packs)
        count += pack.checked ? 1 : 0;
    return count;
}

int NetPackListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant NetPackListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, ParentInvalid))
        return {};
    const NetPack& pack = m_packs[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case FileColumn:
            return pack.fileName;
        case CountColumn:
            // Formatted for the current locale, e.g. 1234 reads as "1,234" in an English one.
            return QLocale().toString(pack.imageCount);
        default:
            return QString(); // the accepted password is never shown
        }
    case Qt::CheckStateRole:
        // Only the use column carries a tick; the other columns give no check state, so views draw
        // no box there.
        if (index.column() == UseColumn)
            return pack.checked ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        return columnAlignment(index.column());
    default:
        return {};
    }
}

// ---------------------------------------------------------------- pictures

NetImageListModel::NetImageListModel(QObject* parent)
    : ShownMarkListModel(
          {QString(), QStringLiteral("immagine"), QStringLiteral("dimensioni"), QString()}, parent)
{
}

void NetImageListModel::setPictures(std::vector<NetPicture> pictures)
{
    beginResetModel();
    m_pictures = std::move(pictures);
    // Marks are cleared inside the reset for the new count, so no old mark outlives its row.
    clearMarks(m_pictures.size());
    m_current = m_pictures.empty() ? -1 : 0;
    endResetModel();
    // Emitted even when the row stays the same, e.g. -1 to -1 for an empty list, so listeners
    // resync after every reset.
    Q_EMIT currentRowChanged(m_current);
}

void NetImageListModel::setCurrentRow(int row)
{
    // Out-of-range rows are ignored, so -1 only comes from setPictures with an empty list; the
    // same row emits nothing.
    if (row < 0 || row >= entryCount() || row == m_current)
        return;
    m_current = row;
    Q_EMIT currentRowChanged(m_current);
}

int NetImageListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant NetImageListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, ParentInvalid))
        return {};
    const NetPicture& picture = m_pictures[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case AddressColumn:
            return picture.address;
        case SizeColumn:
            return picture.sizeText;
        default:
            return QString();
        }
    // The hidden shown mark is read through this role rather than through any column.
    case MarkRole:
        return isMarked(index.row());
    case Qt::TextAlignmentRole:
        return columnAlignment(index.column());
    default:
        return {};
    }
}
