// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The wallpaper of sway, set through `swaymsg`: one picture for every output,
// or, for a picture across the screens, each output's own part of it.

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
    bool wantsFreshName(bool spanned) const override;

private:
    bool applyPerOutput(const Request& request, QString* error);
    // sway's name for each monitor: the monitor's own where sway knows it
    // (Parvela on Wayland), else the output at the same place (through
    // Xwayland, whose screens have names of their own).
    QStringList outputNames(const QList<MonitorArea>& monitors);

    std::shared_ptr<CommandRunner> m_runner;
};
