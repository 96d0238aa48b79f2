// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The wallpaper of Hyprland: through hyprpaper (`hyprctl hyprpaper ...`) when
// it runs, as its users have set it up; otherwise through a swaybg of ours,
// as on the other layer-shell compositors.

#include "core/wallpaper/setter/swaybgsetter.h"

class CommandRunner;

class HyprlandSetter : public SwaybgSetter
{
public:
    HyprlandSetter(WallpaperSetterOptions options, std::shared_ptr<CommandRunner> runner,
                   Program swaybg = {});
    ~HyprlandSetter() override;

    WallpaperBackend backend() const override { return WallpaperBackend::Hyprland; }

protected:
    bool apply(const Request& request, QString* error) override;

private:
    bool applyThroughHyprpaper(const Request& request, const QStringList& loaded, QString* error);

    std::shared_ptr<CommandRunner> m_runner;
};
