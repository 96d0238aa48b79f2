// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The user's own pictures folder, which a first start offers in the folder
// list before the user has chosen any.

#include <QProcessEnvironment>
#include <QString>

// XDG_PICTURES_DIR as "user-dirs.dirs" in $XDG_CONFIG_HOME (or ~/.config)
// names it, "$HOME" expanded and the quotes removed; ~/Pictures when the file
// or its entry is missing or unusable. Empty when the entry names the home
// folder itself (the desktop's way of saying there is none) or there is no
// home. Whether the folder exists is not checked.
QString userPicturesFolder(const QProcessEnvironment& env);

// Whether the folder tree holds at least one picture the picture list takes;
// the walk ends at the first one found.
bool holdsPictures(const QString& folder);
