// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The folder list ("usa", "cartella", "immagini") as a view of the settings'
// folder entries: the check box is the use mark and the user may tick it.

#include "core/library/markedlist.h"

class SettingsModel;

class FolderListModel : public UseMarkListModel
{
    Q_OBJECT
public:
    enum Column
    {
        UseColumn = 0,
        FolderColumn = 1,
        CountColumn = 2,
        SpareColumn = 3,
        ColumnCount = 4
    };

    explicit FolderListModel(SettingsModel* settings, QObject* parent = nullptr);

    int entryCount() const override;
    bool isMarked(int row) const override;
    void setMarked(int row, bool on) override;
    void setAllMarked(bool on) override;
    int markedCount() const override;

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

protected:
    int rightAlignedColumn() const override { return CountColumn; }

private:
    // Keeps views in step with the settings' folder list, whoever changed it.
    void followFolders();
    // Replaces the folder entries in the settings; false when nothing changed.
    bool writeMark(int row, bool on) override;

    SettingsModel* m_settings;
    int m_shownCount = 0; // the number of entries the views were last told of
};
