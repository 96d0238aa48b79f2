/*
 * Keeps a flat list of picture paths with one mark flag per entry and a running count of marked
 * entries, and serves them to Qt views as a three-column table. setPaths replaces everything at
 * once, while setMarked and setAllMarked keep m_markedCount equal to the number of set flags and
 * signal only MarkRole. A row outside the list reads as an empty path and as unmarked.
 */
#include "library/imagelistmodel.h"

namespace {

// One shared empty string, so path() can return a reference even for a row that does not exist.
const QString& noPath()
{
    static const QString empty;
    return empty;
}

} // namespace

ImageListModel::ImageListModel(QObject* parent) : MarkedListModel(parent) {}

void ImageListModel::setPaths(QStringList paths)
{
    beginResetModel();
    m_paths = std::move(paths);
    // The marks must stay one per path, and the count and current position restart with them.
    m_marks.assign(m_paths.size(), false);
    m_markedCount = 0;
    m_current = -1;
    endResetModel();
}

void ImageListModel::clear()
{
    setPaths({});
}

const QString& ImageListModel::path(int row) const
{
    return row >= 0 && row < m_paths.size() ? m_paths.at(row) : noPath();
}

QString ImageListModel::fileName(int row) const
{
    // Computed on demand: a second string per entry would double the cost of
    // a large list for a column only the visible rows ever ask for.
    const QString& full = path(row);
    // Without a slash, lastIndexOf gives -1 and mid(0) keeps the whole path; "a/b.bmp" gives
    // "b.bmp".
    return full.mid(full.lastIndexOf(u'/') + 1);
}

bool ImageListModel::isMarked(int row) const
{
    return row >= 0 && row < entryCount() && m_marks[size_t(row)];
}

void ImageListModel::setMarked(int row, bool on)
{
    // Setting a mark to the value it already has changes nothing, which keeps m_markedCount exact.
    if (row < 0 || row >= entryCount() || m_marks[size_t(row)] == on)
        return;
    m_marks[size_t(row)] = on;
    m_markedCount += on ? 1 : -1;
    Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1), {MarkRole});
}

void ImageListModel::setAllMarked(bool on)
{
    const int n = entryCount();
    // An empty list always returns here (0 equals 0 for either value), so index(n - 1) below never
    // gets -1.
    if (m_markedCount == (on ? n : 0))
        return;
    m_marks.assign(size_t(n), on);
    m_markedCount = on ? n : 0;
    // One signal for the whole list; the marks are not drawn, so views have
    // nothing to repaint.
    Q_EMIT dataChanged(index(0, 0), index(n - 1, ColumnCount - 1), {MarkRole});
}

int ImageListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ImageListModel::data(const QModelIndex& index, int role) const
{
    // Invalid or child indexes are refused, so the row used below lies within the list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case NameColumn:
            return fileName(row);
        case PathColumn:
            return path(row);
        default:
            return QString();
        }
    case PathRole:
        return path(row);
    case MarkRole:
        return isMarked(row);
    default:
        return {};
    }
}

QVariant ImageListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and out-of-range sections are left to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return MarkedListModel::headerData(section, orientation, role);
    switch (role) {
    case Qt::DisplayRole:
        // Only the name column gets a title; the hidden entry and path columns stay blank.
        return section == NameColumn ? QStringLiteral("immagine") : QString();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return {};
    }
}
