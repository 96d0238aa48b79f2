// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The wallpaper of any X window manager: the picture becomes the root
// window's background pixmap, published in _XROOTPMAP_ID and ESETROOT_PMAP_ID
// for pseudo-transparent programs and kept after our connection closes. Each
// call opens its own X connection, so it runs on any thread.

#include "core/wallpaper/setter/wallpapersetter.h"

class X11RootSetter : public WallpaperSetter
{
public:
    explicit X11RootSetter(WallpaperSetterOptions options);
    ~X11RootSetter() override;

    WallpaperBackend backend() const override { return WallpaperBackend::X11Root; }

    // The root-sized picture: `picture` placed by `style` in each area (the
    // whole root when `areas` is empty), black elsewhere.
    static QImage composeRoot(const QImage& picture, QSize rootSize, const QList<QRect>& areas,
                              WallpaperStyle style);

protected:
    bool apply(const Request& request, QString* error) override;
    bool wantsFreshName(bool) const override { return false; }
};
