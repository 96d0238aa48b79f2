// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Opens a web address, a "mailto:" link, a folder or a file with the
// desktop's default program.

#include <QString>

// True when the desktop accepted the request. Callers may ignore it.
bool openWithDesktop(const QString& target);
