// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The wallpaper of KDE Plasma: a desktop script, sent over the session bus to
// the Plasma shell, that puts the picture on every desktop, or for a picture
// across several screens each screen's part on that screen's desktop.

#include "core/wallpaper/setter/wallpapersetter.h"

class KdeSetter : public WallpaperSetter
{
public:
    KdeSetter(WallpaperSetterOptions options, std::shared_ptr<CommandRunner> runner);
    ~KdeSetter() override;

    WallpaperBackend backend() const override { return WallpaperBackend::Kde; }

    // The script for a picture address and a Plasma FillMode value.
    static QString plasmaScript(const QString& url, int fillMode);

    struct ScreenPart
    {
        QRect geometry; // where the monitor lies, in device pixels
        QString url;    // the address of its part of the picture
    };
    // The script that gives each screen's desktop the part whose monitor
    // matches the screen.
    static QString perScreenScript(const QList<ScreenPart>& parts);

protected:
    bool apply(const Request& request, QString* error) override;
    bool wantsFreshName(bool spanned) const override;

private:
    bool applyPerScreen(const Request& request, QString* error);
    static QStringList scriptArguments(const QString& script);
    bool runScript(const QString& script, QString* error);

    std::shared_ptr<CommandRunner> m_runner;
};
