// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The wallpaper of Deepin, set one monitor at a time through its appearance
// service on the session bus (named org.deepin.dde.Appearance1 since DDE 23,
// com.deepin.daemon.Appearance before). Every monitor gets the file, or,
// for a picture across the screens, its own part of it.

#include "core/wallpaper/setter/wallpapersetter.h"

class DeepinSetter : public WallpaperSetter
{
public:
    DeepinSetter(WallpaperSetterOptions options, std::shared_ptr<CommandRunner> runner);
    ~DeepinSetter() override;

    WallpaperBackend backend() const override { return WallpaperBackend::Deepin; }

protected:
    bool apply(const Request& request, QString* error) override;
    bool wantsFreshName(bool spanned) const override;

private:
    // Sets one monitor's picture through whichever name of the service
    // answers; the first that answers is kept for the other monitors.
    bool setMonitor(const QString& monitor, const QString& file, QString* error);

    std::shared_ptr<CommandRunner> m_runner;
    int m_service = 0;
};
