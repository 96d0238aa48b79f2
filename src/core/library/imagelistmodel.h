// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The local picture list: one entry per picture file found in the ticked
// folders, in walk order, each with an invisible "shown" mark, and the
// row of the picture last applied from it (currentRow).
// It can be sorted by name; once sorted it stays sorted, and the entries of
// every later rebuild come in that order.
// Built for lists of a million entries: positions are 32-bit and an entry
// costs little more than its path.

#include "core/library/markedlist.h"

#include <QString>
#include <QStringList>

#include <vector>

class ImageListModel : public ShownMarkListModel
{
    Q_OBJECT
public:
    // Column 0 is the hidden entry text, 1 "immagine" (the file name), 2 the
    // hidden full path.
    enum Column
    {
        EntryColumn = 0,
        NameColumn = 1,
        PathColumn = 2,
        ColumnCount = 3
    };
    // The full path of an entry, for views and actions.
    static constexpr int PathRole = Qt::UserRole + 1;

    explicit ImageListModel(QObject* parent = nullptr);

    // Replaces every entry (marks dropped, currentRow back to -1); in
    // sorted order once the list has been sorted.
    void setPaths(QStringList paths);
    void clear();

    const QString& path(int row) const;
    QString fileName(int row) const;

    // The row of the picture last applied; -1 when none.
    int currentRow() const { return m_current; }
    void setCurrentRow(int row) { m_current = row; }

    int entryCount() const override { return int(m_paths.size()); }

    // Orders the entries by the text of a column (NameColumn or PathColumn;
    // the empty EntryColumn leaves the order as it is), marks moving with
    // their entries. Names compare without regard to case or accents, runs of
    // digits by their value ("img2" before "img10"); entries that still tie
    // keep their previous order. Rows change: currentRow keeps its number,
    // so it now names the entry at that row.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // Off until the first sort; then on for the rest of the run.
    bool isSorted() const { return m_sorted; }
    int sortColumn() const { return m_sortColumn; }
    // Ascending until a sort says otherwise.
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QStringList m_paths;
    int m_current = -1;
    bool m_sorted = false;
    int m_sortColumn = NameColumn;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
