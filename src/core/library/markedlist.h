#pragma once
// A list model whose entries each carry one on/off mark: the use check box of
// the folder and pack lists, the invisible "shown" mark of the picture lists.
// The LViewPROP operations work on any of them.

#include <QAbstractTableModel>

class MarkedListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Rows are 0-based here; the LViewPROP operations take 1-based positions.
    virtual int entryCount() const = 0;
    virtual bool isMarked(int row) const = 0;
    virtual void setMarked(int row, bool on) = 0;
    virtual void setAllMarked(bool on) = 0;
    virtual int markedCount() const = 0;

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : entryCount();
    }
};
