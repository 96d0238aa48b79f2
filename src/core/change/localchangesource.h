// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The local picture list as a source of changes: its files go through the
// wallpaper change itself.

#include "core/change/changesource.h"

class ImageListModel;
class WallpaperChanger;

class LocalChangeSource : public ChangeSource
{
    Q_OBJECT
public:
    LocalChangeSource(ImageListModel* images, WallpaperChanger* changer, QObject* parent = nullptr);

    int count() const override;
    int takeNextRow(bool random, quint32 seed) override;
    void takeRow(int row) override;
    QString picture(int row) const override;
    bool startChange(int row, bool screenSaverRun) override;
    bool isBusy() const override;

private:
    ImageListModel* m_images;
    WallpaperChanger* m_changer;
    // The change under way is this list's: an internet change also runs
    // through the wallpaper change, and tells of its end itself.
    bool m_running = false;
};
