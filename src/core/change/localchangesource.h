// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The local picture list as a source of changes: its files go through the
// wallpaper change itself.

#include "core/change/changesource.h"

class ImageListModel;
class SettingsModel;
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

    // The folders the list was built from: before each scheduled change the
    // ticked ones are looked at (no walk), and the pictures of one that has
    // gone leave the list. Without them nothing is looked at.
    void setFolders(SettingsModel* settings) { m_settings = settings; }
    Failure checkBeforeChange() override;
    Failure emptyListFailure() const override;
    void markShown(int row) override;

Q_SIGNALS:
    // A folder found gone earlier is there again, with something in it: the
    // list is worth building anew to take its pictures back.
    void foldersReturned();

private:
    ImageListModel* m_images;
    WallpaperChanger* m_changer;
    SettingsModel* m_settings = nullptr;
    QStringList m_goneFolders;
    // The change under way is this list's: an internet change also runs
    // through the wallpaper change, and tells of its end itself.
    bool m_running = false;
};
