// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Keeps where the changes of the two picture lists left off in the state
// file of appFolder ("Parvela.state"), apart from the settings: read once at
// start, given back to each list whenever it is (re)built, and written anew
// after every change.

#include "core/library/changestate.h"

#include <QObject>
#include <QString>

#include <optional>

class ImageListModel;
class NetImageListModel;

class ChangeStateKeeper : public QObject
{
    Q_OBJECT
public:
    ChangeStateKeeper(QString path, ImageListModel* local, NetImageListModel* net,
                      QObject* parent = nullptr);

    // Reads the file and gives each list that is already built its place.
    // A file that cannot be used is told in the log and counts as none.
    void load();

    // Write the file after a change of the local or the net list; false
    // with the reason when it could not be written.
    bool saveLocal(QString* error = nullptr);
    bool saveNet(QString* error = nullptr);

    const ChangeState& state() const { return m_state; }

private:
    void restoreLocal();
    void restoreNet();
    const ListOrder& localOrder();
    const ListOrder& netOrder();

    QString m_path;
    ImageListModel* m_local;
    NetImageListModel* m_net;
    ChangeState m_state;
    // The lists' orders as they were last worked out; dropped when a list is
    // rebuilt or sorted, and worked out again when needed.
    std::optional<ListOrder> m_localOrder;
    std::optional<ListOrder> m_netOrder;
};
