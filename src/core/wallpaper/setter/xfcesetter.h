// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The wallpaper of XFCE, through `xfconf-query` on the "xfce4-desktop"
// channel: every monitor and workspace the desktop keeps a picture for gets
// the new one, and when it keeps none yet, one is made for each monitor.

#include "core/wallpaper/setter/wallpapersetter.h"

class XfceSetter : public WallpaperSetter
{
public:
    XfceSetter(WallpaperSetterOptions options, std::shared_ptr<CommandRunner> runner);
    ~XfceSetter() override;

    WallpaperBackend backend() const override { return WallpaperBackend::Xfce; }

protected:
    bool apply(const Request& request, QString* error) override;

private:
    bool setProperty(const QString& property, const QString& type, const QString& value,
                     QString* error);

    std::shared_ptr<CommandRunner> m_runner;
};
