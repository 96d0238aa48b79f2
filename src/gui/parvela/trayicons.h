// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The pictures of Parvela's notification icon, drawn in code: a framed
// landscape (manual), the same with a clock badge (automatic), and a dusk
// landscape with a badge of two passing arrows while the wallpaper changes.

#include <QIcon>
#include <QImage>
#include <QList>

namespace trayart {

// Device-pixel sizes drawn into every state's icon: the sizes panels ask for
// (16, 22, 24, 32, 48, 64) and their doubles for HiDPI screens. Each is drawn
// for its own pixel grid, never scaled from another size.
QList<int> iconSizes();

// One state's picture (0 manual, 1 automatic, 2 changing) at size x size
// device pixels; a transparent image for any other state.
QImage stateImage(int state, int size);

// All sizes of one state in one icon; built once per state and then shared.
QIcon stateIcon(int state);

} // namespace trayart
