// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Starting Parvela with the desktop session: an XDG autostart entry,
// $XDG_CONFIG_HOME/autostart/parvela.desktop, that runs the program with
// --session, so that it comes up in the notification area without its window.

#include <QString>

namespace autostart {

// The entry's path; $XDG_CONFIG_HOME falls back to ~/.config when unset or
// not absolute, as the base directory rules say.
QString entryPath();

// True when the entry exists and the desktop has not been told to skip it
// (Hidden=true, or X-GNOME-Autostart-enabled=false written by a session
// settings tool).
bool isEnabled(const QString& entryPath);

// The entry's text for a program at `executable`.
QByteArray entryText(const QString& executable);

// On: writes the entry (replacing one that is there); off: removes it.
// False, with the system's reason in `error`, when that fails.
bool setEnabled(const QString& entryPath, bool on, const QString& executable,
                QString* error = nullptr);

} // namespace autostart
