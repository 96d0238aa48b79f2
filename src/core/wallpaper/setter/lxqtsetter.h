// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The wallpaper of LXQt and of LXDE, whose desktops are drawn by pcmanfm-qt
// and by pcmanfm: a second one passes the picture to the running one. (The
// root window's background would lie under their desktop window, unseen.)

#include "core/wallpaper/setter/wallpapersetter.h"

class LxqtSetter : public WallpaperSetter
{
public:
    enum class Desktop
    {
        Lxqt, // pcmanfm-qt
        Lxde  // pcmanfm
    };

    LxqtSetter(Desktop desktop, WallpaperSetterOptions options,
               std::shared_ptr<CommandRunner> runner);
    ~LxqtSetter() override;

    WallpaperBackend backend() const override
    {
        return m_desktop == Desktop::Lxde ? WallpaperBackend::Lxde : WallpaperBackend::Lxqt;
    }

protected:
    bool apply(const Request& request, QString* error) override;

private:
    Desktop m_desktop;
    std::shared_ptr<CommandRunner> m_runner;
};
