// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The two lists of the internet page: the pack lists found in Parvela's
// folder, each with its use mark, and the pictures of the packs in use, each
// with its invisible "shown" mark. The catalogue fills them; the views show
// them and the user ticks packs on or off.

#include "core/library/markedlist.h"

#include <QByteArray>
#include <QString>

#include <vector>

// One pack list of the folder.
struct NetPack
{
    QString fileName;   // as listed, with its extension
    int imageCount = 0; // counted by the catalogue pass
    // The pack password enciphered under the fixed key; empty for a plain pack.
    QByteArray tag;
    // The accepted password (enciphered likewise): set once the user typed
    // it or it was remembered, empty otherwise.
    QByteArray accepted;
    bool checked = false;
};

class NetPackListModel : public UseMarkListModel
{
    Q_OBJECT
public:
    enum Column
    {
        UseColumn = 0,
        FileColumn = 1,
        CountColumn = 2,
        AcceptedColumn = 3, // never shown
        ColumnCount = 4
    };

    explicit NetPackListModel(QObject* parent = nullptr);

    void setPacks(std::vector<NetPack> packs);
    const std::vector<NetPack>& packs() const { return m_packs; }
    const NetPack& pack(int row) const { return m_packs.at(size_t(row)); }
    // Column 4 of a row: the accepted password.
    void setAccepted(int row, const QByteArray& enciphered);

    int entryCount() const override { return int(m_packs.size()); }
    bool isMarked(int row) const override;
    void setMarked(int row, bool on) override;
    void setAllMarked(bool on) override;
    int markedCount() const override;

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    // Any mark or accepted password changed: what the settings save writes.
    void packsChanged();

protected:
    int rightAlignedColumn() const override { return CountColumn; }

private:
    bool writeMark(int row, bool on) override;
    std::vector<NetPack> m_packs;
};

// One picture of a pack in use.
struct NetPicture
{
    QString address;
    QString sizeText; // from the pack list, or "???"
    QString pack;     // the file name of the pack list it comes from
};

class NetImageListModel : public ShownMarkListModel
{
    Q_OBJECT
public:
    enum Column
    {
        EntryColumn = 0, // the hidden shown mark
        AddressColumn = 1,
        SizeColumn = 2,
        SpareColumn = 3, // never shown
        ColumnCount = 4
    };

    explicit NetImageListModel(QObject* parent = nullptr);

    // Replaces every entry: all marks cleared, the first entry current.
    void setPictures(std::vector<NetPicture> pictures);
    const NetPicture& picture(int row) const { return m_pictures.at(size_t(row)); }

    // The row of the list's current (selected) entry; -1 when the list is
    // empty. Net changes go on from it.
    int currentRow() const { return m_current; }
    void setCurrentRow(int row);

    int entryCount() const override { return int(m_pictures.size()); }

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    void currentRowChanged(int row);

protected:
    int rightAlignedColumn() const override { return SizeColumn; }

private:
    std::vector<NetPicture> m_pictures;
    int m_current = -1;
};
