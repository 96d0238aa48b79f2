// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The net picture list as a source of changes: each picture is downloaded,
// then goes through the wallpaper change.

#include "core/change/changesource.h"

class NetImageListModel;
class NetWallpaperChange;

class NetChangeSource : public ChangeSource
{
    Q_OBJECT
public:
    NetChangeSource(NetImageListModel* pictures, NetWallpaperChange* netChange,
                    QObject* parent = nullptr);

    int count() const override;
    int takeNextRow(bool random, quint32 seed) override;
    void takeRow(int row) override;
    QString picture(int row) const override;
    bool startChange(int row, bool screenSaverRun) override;
    bool isBusy() const override;

private:
    NetImageListModel* m_pictures;
    NetWallpaperChange* m_netChange;
};
