// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Files installed with the programs, found from where the executable is, so
// that an installation moved to another prefix keeps working: the programs
// live in <prefix>/bin and their data in <prefix>/share. The build folder is
// laid out the same way (build/bin, build/share).

#include <QString>

// <executable's folder>/../share, cleaned. Without an argument, the running
// program's folder.
QString prefixShareFolder(const QString& executableFolder = {});

// <prefix>/share/<program> (e.g. "parvela") when it exists, else empty.
QString installedDataFolder(const QString& program, const QString& executableFolder = {});

// Lets the program's own icons in <prefix>/share/icons be found by name
// (QIcon::fromTheme) even when the prefix is not among the desktop's data
// folders. Needs the application object.
void addInstalledIconFolder(const QString& executableFolder = {});
