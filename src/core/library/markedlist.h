// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A list model whose entries each carry one on/off mark: the use check box of
// the folder and pack lists, the invisible "shown" mark of the picture lists.

#include <QAbstractTableModel>
#include <QStringList>

#include <vector>

class MarkedListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Rows are 0-based; a row outside the list reads as unmarked and is
    // otherwise ignored.
    virtual int entryCount() const = 0;
    virtual bool isMarked(int row) const = 0;
    virtual void setMarked(int row, bool on) = 0;
    virtual void setAllMarked(bool on) = 0;
    virtual int markedCount() const = 0;
    // Sets every mark at once, one per row (missing ones off): a list taking
    // back its remembered marks.
    virtual void setMarks(const std::vector<bool>& marks);

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : entryCount();
    }

    // The horizontal headers: the texts below, each aligned as its column.
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // Qt::TextAlignmentRole of a column's cells and header: counts and sizes
    // line up on the right, everything else on the left.
    QVariant columnAlignment(int column) const;

    // Column header texts: the model's built-in ones until a language file
    // gives others. Empty for a column the model does not have.
    QString headerText(int section) const
    {
        return section >= 0 && section < m_headers.size() ? m_headers.at(section) : QString();
    }
    void setHeaderText(int section, const QString& text)
    {
        if (section < 0 || section >= m_headers.size() || m_headers.at(section) == text)
            return;
        m_headers[section] = text;
        Q_EMIT headerDataChanged(Qt::Horizontal, section, section);
    }

protected:
    // The column that lines up on the right; -1 for none.
    virtual int rightAlignedColumn() const { return -1; }

    explicit MarkedListModel(QStringList builtInHeaders, QObject* parent = nullptr)
        : QAbstractTableModel(parent), m_headers(std::move(builtInHeaders))
    {
    }

private:
    QStringList m_headers;
};

// A marked list whose first column is a check box the user ticks: the folder
// and pack lists. Only a real change of the mark is told as a toggle.
class UseMarkListModel : public MarkedListModel
{
    Q_OBJECT
public:
    static constexpr int UseColumn = 0;

    using MarkedListModel::MarkedListModel;

    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

Q_SIGNALS:
    // The user ticked or unticked an entry (a mere selection does not count).
    void useMarkToggled(int row, bool on);

protected:
    // Sets the mark of a row; false when the row is out of range or already
    // had that state.
    virtual bool writeMark(int row, bool on) = 0;
};

// A marked list whose marks are its own: the invisible "shown" mark of the
// local and the internet picture lists, kept beside the entries with a running
// count, so counting stays cheap on a list of a million entries.
class ShownMarkListModel : public MarkedListModel
{
    Q_OBJECT
public:
    static constexpr int MarkRole = Qt::UserRole + 2;

    bool isMarked(int row) const override;
    void setMarked(int row, bool on) override;
    // One notice for the whole list, not one per entry.
    void setAllMarked(bool on) override;
    void setMarks(const std::vector<bool>& marks) override;
    int markedCount() const override { return m_markedCount; }

protected:
    using MarkedListModel::MarkedListModel;

    // Every mark off, one per entry: for a list that has just taken new
    // entries (called between beginResetModel and endResetModel).
    void clearMarks(size_t count);
    // The marks in a new order: the mark of row fromRows[i] goes to row i.
    void reorderMarks(const std::vector<int>& fromRows);

private:
    void noteMarksChanged(int firstRow, int lastRow);

    std::vector<bool> m_marks;
    int m_markedCount = 0;
};
