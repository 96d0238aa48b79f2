#pragma once
// The local picture list: one entry per picture file found in the ticked
// folders, in walk order, each with an invisible "shown" mark, and the
// position of the picture last applied from it (CurrentImageIndex).
// Built for lists of a million entries: positions are 32-bit and an entry
// costs little more than its path.

#include "library/markedlist.h"

#include <QString>
#include <QStringList>

#include <vector>

class ImageListModel : public MarkedListModel
{
    Q_OBJECT
public:
    // Column 0 is the hidden entry text, 1 "immagine" (the file name), 2 the
    // hidden full path.
    enum Column { EntryColumn = 0, NameColumn = 1, PathColumn = 2, ColumnCount = 3 };
    // The full path of an entry, for views and actions.
    static constexpr int PathRole = Qt::UserRole + 1;
    static constexpr int MarkRole = Qt::UserRole + 2;

    explicit ImageListModel(QObject* parent = nullptr);

    // Replaces every entry (marks dropped, CurrentImageIndex back to -1).
    void setPaths(QStringList paths);
    void clear();

    const QString& path(int row) const;
    QString fileName(int row) const;

    // 1-based position of the picture last applied; -1 when none.
    int currentImageIndex() const { return m_current; }
    void setCurrentImageIndex(int position) { m_current = position; }

    int entryCount() const override { return int(m_paths.size()); }
    bool isMarked(int row) const override;
    void setMarked(int row, bool on) override;
    void setAllMarked(bool on) override;
    int markedCount() const override { return m_markedCount; }

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QStringList m_paths;
    std::vector<bool> m_marks;
    int m_markedCount = 0;
    int m_current = -1;
};
