// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// One logging category per subsystem, quiet by default (warnings only).
// Turn one up with QT_LOGGING_RULES, e.g. "parvela.wallpaper.debug=true".

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcSettings)  // parvela.settings: profile and settings files
Q_DECLARE_LOGGING_CATEGORY(lcLibrary)   // parvela.library: folder walk, picture list
Q_DECLARE_LOGGING_CATEGORY(lcWallpaper) // parvela.wallpaper: loading, composing, setting
Q_DECLARE_LOGGING_CATEGORY(lcPacks)     // parvela.packs: pack lists and cipher
Q_DECLARE_LOGGING_CATEGORY(lcShell)     // parvela.shell: start-up, scheduler, tray, exit
Q_DECLARE_LOGGING_CATEGORY(lcCreator)   // tessorin.creator: packs, sheet, renamer
Q_DECLARE_LOGGING_CATEGORY(lcNet)       // parvela.net: downloads
