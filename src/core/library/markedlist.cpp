// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/library/markedlist.h"

QVariant MarkedListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (role) {
    case Qt::DisplayRole:
        return headerText(section);
    case Qt::TextAlignmentRole:
        return columnAlignment(section);
    default:
        return {};
    }
}

void MarkedListModel::setMarks(const std::vector<bool>& marks)
{
    for (int row = 0; row < entryCount(); ++row)
        setMarked(row, size_t(row) < marks.size() && marks[size_t(row)]);
}

QVariant MarkedListModel::columnAlignment(int column) const
{
    return QVariant::fromValue(Qt::Alignment(
        (column == rightAlignedColumn() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
}

bool UseMarkListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || index.column() != UseColumn ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    // Views send the state as a number; a plain flag is taken as well.
    const bool on =
        value.typeId() == QMetaType::Bool ? value.toBool() : value.toInt() == Qt::Checked;
    // Setting the state it already has must not set off a rebuild.
    if (writeMark(index.row(), on))
        Q_EMIT useMarkToggled(index.row(), on);
    return true;
}

Qt::ItemFlags UseMarkListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == UseColumn)
        f |= Qt::ItemIsUserCheckable;
    return f;
}
