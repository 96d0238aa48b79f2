// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/logging.h"

// Defines each subsystem's category with its dotted name; lcCreator alone uses another prefix, so
// a rule written for the common prefix with a wildcard leaves it untouched.
Q_LOGGING_CATEGORY(lcSettings, "parvela.settings", QtWarningMsg)
Q_LOGGING_CATEGORY(lcLibrary, "parvela.library", QtWarningMsg)
Q_LOGGING_CATEGORY(lcWallpaper, "parvela.wallpaper", QtWarningMsg)
Q_LOGGING_CATEGORY(lcPacks, "parvela.packs", QtWarningMsg)
Q_LOGGING_CATEGORY(lcShell, "parvela.shell", QtWarningMsg)
Q_LOGGING_CATEGORY(lcCreator, "tessorin.creator", QtWarningMsg)
Q_LOGGING_CATEGORY(lcNet, "parvela.net", QtWarningMsg)
