// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Starts the desktop's screen saver now. Asynchronous and silent: a desktop
// without one simply does nothing.

#include <QStringList>

// Tries each command in turn until one succeeds; the default list asks
// xdg-screensaver, then the freedesktop ScreenSaver service on the session bus.
void startScreenSaver(const QList<QStringList>& commands = {});
