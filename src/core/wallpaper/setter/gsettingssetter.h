// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The wallpaper of the desktops that keep it in GSettings: GNOME (and Budgie
// and Unity, which share its schema), Cinnamon and MATE, through the
// `gsettings` tool. GSettings drops a write silently when it cannot reach its
// service, so the setter reads the picture back before it reports success.

#include "core/wallpaper/setter/wallpapersetter.h"

class GsettingsSetter : public WallpaperSetter
{
public:
    enum class Desktop
    {
        Gnome,
        Cinnamon,
        Mate
    };

    GsettingsSetter(Desktop desktop, WallpaperSetterOptions options,
                    std::shared_ptr<CommandRunner> runner);
    ~GsettingsSetter() override;

    WallpaperBackend backend() const override;

protected:
    bool apply(const Request& request, QString* error) override;

private:
    bool set(const QString& schema, const QString& key, const QString& value, QString* error);

    Desktop m_desktop;
    std::shared_ptr<CommandRunner> m_runner;
};
