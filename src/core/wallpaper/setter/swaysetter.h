// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The wallpaper of sway, set on every output through `swaymsg`.

#include "core/wallpaper/setter/wallpapersetter.h"

class SwaySetter : public WallpaperSetter
{
public:
    SwaySetter(WallpaperSetterOptions options, std::shared_ptr<CommandRunner> runner);
    ~SwaySetter() override;

    WallpaperBackend backend() const override { return WallpaperBackend::Sway; }

    // Whether sway takes `path` as one file name exactly as it stands.
    static bool isPlainPath(const QString& path);

protected:
    bool apply(const Request& request, QString* error) override;

private:
    std::shared_ptr<CommandRunner> m_runner;
};
