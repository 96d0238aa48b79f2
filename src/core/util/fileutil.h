// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// File tests and folder paths, used all over the core.

#include <QString>

// True when a regular file (of any length, 0 included) is at the path.
bool fileExists(const QString& path);

// True when a file or a folder is at the path; false for an empty path.
bool pathExists(const QString& path);

// The folder path with "/" at its end (added when missing).
QString withSlash(QString folder);
