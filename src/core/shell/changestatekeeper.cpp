// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/shell/changestatekeeper.h"

#include "core/library/imagelistmodel.h"
#include "core/logging.h"
#include "core/packs/netlists.h"
#include "core/packs/netliststate.h"

ChangeStateKeeper::ChangeStateKeeper(QString path, ImageListModel* local, NetImageListModel* net,
                                     QObject* parent)
    : QObject(parent), m_path(std::move(path)), m_local(local), m_net(net)
{
    // A rebuild drops the marks and the current entry: the remembered ones
    // come back at once, before any change can choose.
    connect(m_local, &QAbstractItemModel::modelReset, this, [this] {
        m_localOrder.reset();
        restoreLocal();
    });
    connect(m_local, &QAbstractItemModel::layoutChanged, this, [this] { m_localOrder.reset(); });
    connect(m_net, &QAbstractItemModel::modelReset, this, [this] {
        m_netOrder.reset();
        restoreNet();
    });
    connect(m_net, &QAbstractItemModel::layoutChanged, this, [this] { m_netOrder.reset(); });
}

void ChangeStateKeeper::load()
{
    QString problem;
    m_state = readChangeState(m_path, &problem);
    if (!problem.isEmpty())
        qCWarning(lcShell).noquote() << m_path << "not used, every list starts afresh:" << problem;
    restoreLocal();
    restoreNet();
}

const ListOrder& ChangeStateKeeper::localOrder()
{
    if (!m_localOrder)
        m_localOrder = localListOrder(*m_local);
    return *m_localOrder;
}

const ListOrder& ChangeStateKeeper::netOrder()
{
    if (!m_netOrder)
        m_netOrder = netListOrder(*m_net);
    return *m_netOrder;
}

void ChangeStateKeeper::restoreLocal()
{
    // Nothing remembered, or nothing to give it to: the list's order is
    // worked out only when a change needs it.
    if (m_state.local.isEmpty() || m_local->entryCount() == 0)
        return;
    restoreLocalPlace(*m_local, localOrder(), m_state.local);
}

void ChangeStateKeeper::restoreNet()
{
    if (m_state.net.isEmpty() || m_net->entryCount() == 0)
        return;
    restoreNetPlace(*m_net, netOrder(), m_state.net);
}

bool ChangeStateKeeper::saveLocal(QString* error)
{
    m_state.local = takeLocalPlace(*m_local, localOrder());
    return writeChangeState(m_path, m_state, error);
}

bool ChangeStateKeeper::saveNet(QString* error)
{
    m_state.net = takeNetPlace(*m_net, netOrder());
    return writeChangeState(m_path, m_state, error);
}
