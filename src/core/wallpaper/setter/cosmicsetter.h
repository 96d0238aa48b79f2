// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The wallpaper of COSMIC, whose background service reads its settings from
// files of its own and redraws when they change: "all" with "same-on-all"
// for one picture on every screen, or one "output.NAME" entry per screen,
// listed in "backgrounds", for a picture across the screens.

#include "core/wallpaper/setter/wallpapersetter.h"

class CosmicSetter : public WallpaperSetter
{
public:
    // `configFolder` is the service's settings folder; empty means
    // $XDG_CONFIG_HOME/cosmic/com.system76.CosmicBackground/v1.
    explicit CosmicSetter(WallpaperSetterOptions options, QString configFolder = {});
    ~CosmicSetter() override;

    WallpaperBackend backend() const override { return WallpaperBackend::Cosmic; }

    // One entry as the service reads it: the output ("all" or its name), the
    // picture, and how it is scaled.
    static QByteArray entry(const QString& output, const QString& file, WallpaperStyle style);

protected:
    bool apply(const Request& request, QString* error) override;
    bool wantsFreshName(bool spanned) const override;

private:
    bool write(const QString& key, const QByteArray& value, QString* error) const;

    QString m_configFolder;
};
