// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/library/folderlistmodel.h"

#include "core/settings/settingsmodel.h"

// Four strings, the last one empty, as many as ColumnCount, passed on to the base class.
FolderListModel::FolderListModel(SettingsModel* settings, QObject* parent)
    : UseMarkListModel({QStringLiteral("usa"), QStringLiteral("cartella"),
                        QStringLiteral("immagini"), QString()},
                       parent),
      m_settings(settings)
{
    Q_ASSERT(m_settings);
    // Starts equal to the settings' count, so a later change that keeps the count is told to views
    // as a data change rather than a reset.
    m_shownCount = entryCount();
    // Only changes to the folder list reach the views; changes to other settings fields are
    // ignored.
    connect(m_settings, &SettingsModel::changed, this, [this](SettingsModel::Field field) {
        if (field == SettingsModel::Field::Folders)
            followFolders();
    });
}

void FolderListModel::followFolders()
{
    const int count = entryCount();
    // A changed count resets the views. The same count with changed content gets one dataChanged
    // over every cell. An empty list that stays empty gets no notice.
    if (count != m_shownCount) {
        // The settings already hold the new list; a reset is the one change
        // notice that does not need the old rows.
        beginResetModel();
        m_shownCount = count;
        endResetModel();
    } else if (count > 0) {
        Q_EMIT dataChanged(index(0, 0), index(count - 1, ColumnCount - 1));
    }
}

int FolderListModel::entryCount() const
{
    return int(m_settings->folders().size());
}

bool FolderListModel::isMarked(int row) const
{
    return row >= 0 && row < entryCount() && m_settings->folders().at(row).checked;
}

bool FolderListModel::writeMark(int row, bool on)
{
    // An out-of-range row, or a mark already in that state, writes nothing to the settings.
    if (row < 0 || row >= entryCount() || m_settings->folders().at(row).checked == on)
        return false;
    // The list is copied, the one entry is changed, and the whole list is written back through
    // setFolders.
    QList<FolderEntry> folders = m_settings->folders();
    folders[row].checked = on;
    m_settings->setFolders(folders);
    return true;
}

void FolderListModel::setMarked(int row, bool on)
{
    // Whether anything was written does not matter here.
    writeMark(row, on);
}

void FolderListModel::setAllMarked(bool on)
{
    // Every entry is set, even one that already had that mark, and the list is written back.
    QList<FolderEntry> folders = m_settings->folders();
    for (FolderEntry& entry : folders)
        entry.checked = on;
    // A single write: the views hear of it once.
    m_settings->setFolders(folders);
}

int FolderListModel::markedCount() const
{
    int count = 0;
    for (const FolderEntry& entry : m_settings->folders())
        count += entry.checked ? 1 : 0;
    return count;
}

int FolderListModel::columnCount(const QModelIndex& parent) const
{
    // A flat list: only the invisible root has children.
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FolderListModel::data(const QModelIndex& index, int role) const
{
    // Rows past the settings' current folder count are refused here, before at() is used.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const FolderEntry& entry = m_settings->folders().at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case FolderColumn:
            return entry.path;
        // The count is shown exactly as the settings store it; no formatting is done here.
        case CountColumn:
            return entry.imageCount;
        default:
            // The use and spare columns show no text; the use column shows only its check box.
            return QString();
        }
    case Qt::CheckStateRole:
        // Only the use column has a check box, set from the entry's checked flag.
        if (index.column() == UseColumn)
            return entry.checked ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        return columnAlignment(index.column());
    default:
        return {};
    }
}
