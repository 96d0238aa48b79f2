// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Window geometry is designed in twips (1/1440 inch); these convert with the
// logical DPI of the screen a widget is on (15 twips per pixel at 96 DPI).

#include <QWidget>

#include <cmath>

namespace twips {

inline double perPixelX(const QWidget* w)
{
    return 1440.0 / w->logicalDpiX();
}
inline double perPixelY(const QWidget* w)
{
    return 1440.0 / w->logicalDpiY();
}

inline int toPixelsX(const QWidget* w, double t)
{
    return int(std::lround(t / perPixelX(w)));
}
inline int toPixelsY(const QWidget* w, double t)
{
    return int(std::lround(t / perPixelY(w)));
}
inline double fromPixelsX(const QWidget* w, int px)
{
    return px * perPixelX(w);
}
inline double fromPixelsY(const QWidget* w, int px)
{
    return px * perPixelY(w);
}

} // namespace twips
