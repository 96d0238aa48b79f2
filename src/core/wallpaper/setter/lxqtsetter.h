// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The wallpaper of LXQt, whose desktop is pcmanfm-qt: a second pcmanfm-qt
// passes the picture to the running one.

#include "core/wallpaper/setter/wallpapersetter.h"

class LxqtSetter : public WallpaperSetter
{
public:
    LxqtSetter(WallpaperSetterOptions options, std::shared_ptr<CommandRunner> runner);
    ~LxqtSetter() override;

    WallpaperBackend backend() const override { return WallpaperBackend::Lxqt; }

protected:
    bool apply(const Request& request, QString* error) override;

private:
    std::shared_ptr<CommandRunner> m_runner;
};
