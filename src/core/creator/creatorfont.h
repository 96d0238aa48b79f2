// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The font of Tessorin's windows: Trebuchet MS 7.8 pt, drawn with its
// stand-in where the machine has none (core/wallpaper/fonts.h).

#include <QFont>

QFont creatorFont();
