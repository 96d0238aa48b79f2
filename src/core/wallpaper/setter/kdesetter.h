// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The wallpaper of KDE Plasma: a desktop script, sent over the session bus to
// the Plasma shell, that puts the picture on every desktop.

#include "core/wallpaper/setter/wallpapersetter.h"

class KdeSetter : public WallpaperSetter
{
public:
    KdeSetter(WallpaperSetterOptions options, std::shared_ptr<CommandRunner> runner);
    ~KdeSetter() override;

    WallpaperBackend backend() const override { return WallpaperBackend::Kde; }

    // The script for a picture address and a Plasma FillMode value.
    static QString plasmaScript(const QString& url, int fillMode);

protected:
    bool apply(const Request& request, QString* error) override;

private:
    std::shared_ptr<CommandRunner> m_runner;
};
