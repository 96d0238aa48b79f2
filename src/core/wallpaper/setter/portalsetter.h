// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The last resort under Wayland, for a desktop with no way of its own that we
// know: the XDG desktop portal's Wallpaper interface, which hands the picture
// to whatever the session's portal backend does with wallpapers. The portal
// has no placement and no spanning: it gets the one file, and the desktop
// lays it out as it likes.

#include "core/wallpaper/setter/wallpapersetter.h"

#include <chrono>

class PortalSetter : public WallpaperSetter
{
public:
    // The portal may ask the user before it sets anything (KDE's does, for a
    // program it has not seen): half a minute is time enough to read and
    // answer a question, and not so long that a portal that never answers
    // holds the next change, or the end of the program, for good.
    static constexpr std::chrono::milliseconds kDefaultTimeout{30000};

    // `busAddress` empty: the session bus.
    explicit PortalSetter(WallpaperSetterOptions options, QString busAddress = {},
                          std::chrono::milliseconds timeout = kDefaultTimeout);
    ~PortalSetter() override;

    WallpaperBackend backend() const override { return WallpaperBackend::Portal; }

protected:
    bool apply(const Request& request, QString* error) override;
    // The portal reads the file through the descriptor it is given, but what
    // it hands its backend is the file's path: GNOME's copies the file, others
    // may keep the path, and a desktop ignores a name it already shows.
    bool wantsFreshName(bool) const override { return true; }

private:
    QString m_busAddress;
    std::chrono::milliseconds m_timeout;
};
