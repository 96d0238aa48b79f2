// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/library/markedlist.h"

#include <algorithm>

// Only horizontal sections within columnCount() get the model's texts and alignment; vertical
// headers and out-of-range sections fall back to the base class, and other roles give an empty
// variant.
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

// Goes through setMarked once per row, so each subclass's own change rule and notices apply row by
// row; rows past the end of marks are switched off.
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
    // The edit is reported as taken even when writeMark found nothing to change.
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

bool ShownMarkListModel::isMarked(int row) const
{
    return row >= 0 && size_t(row) < m_marks.size() && m_marks[size_t(row)];
}

void ShownMarkListModel::setMarked(int row, bool on)
{
    if (row < 0 || size_t(row) >= m_marks.size() || m_marks[size_t(row)] == on)
        return;
    m_marks[size_t(row)] = on;
    // Reached only on a real change, so m_markedCount stays equal to the number of set marks.
    m_markedCount += on ? 1 : -1;
    noteMarksChanged(row, row);
}

void ShownMarkListModel::setAllMarked(bool on)
{
    const int n = int(m_marks.size());
    // With n = 5 and on, a count of 5 means every mark is already set; an empty list returns here
    // for either value, so the range sent below is never empty.
    if (m_markedCount == (on ? n : 0))
        return;
    m_marks.assign(size_t(n), on);
    m_markedCount = on ? n : 0;
    noteMarksChanged(0, n - 1);
}

void ShownMarkListModel::setMarks(const std::vector<bool>& marks)
{
    const size_t n = m_marks.size();
    m_marks.assign(n, false);
    // Marks beyond the list are ignored, and the count is recounted rather than tracked.
    std::copy_n(marks.begin(), std::min(marks.size(), n), m_marks.begin());
    m_markedCount = int(std::count(m_marks.begin(), m_marks.end(), true));
    if (n > 0)
        noteMarksChanged(0, int(n) - 1);
}

void ShownMarkListModel::clearMarks(size_t count)
{
    // No dataChanged here: the surrounding model reset already tells views everything changed.
    m_marks.assign(count, false);
    m_markedCount = 0;
}

void ShownMarkListModel::reorderMarks(const std::vector<int>& fromRows)
{
    // Each entry of fromRows must be a valid row; {2,0,1} moves row 2's mark to row 0, and the
    // count is kept since a permutation does not change it.
    std::vector<bool> marks(fromRows.size());
    for (size_t i = 0; i < fromRows.size(); ++i)
        marks[i] = m_marks[size_t(fromRows[i])];
    m_marks = std::move(marks);
}

void ShownMarkListModel::noteMarksChanged(int firstRow, int lastRow)
{
    // The marks are not drawn, so views have nothing to repaint.
    Q_EMIT dataChanged(index(firstRow, 0), index(lastRow, columnCount() - 1), {MarkRole});
}
