// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Tessorin's texts: section "Tessorin" of the same language files Parvela
// reads. Tessorin has no language menu: it takes the file of the user's
// locale once at start, and every window asks here for each of its texts
// with the built-in one, which stays where the file has none.

#include <QHash>
#include <QString>
#include <QStringList>

namespace tessorintexts {

// The keys of section "Tessorin".
const QStringList& keys();

// Every key of section "Tessorin" of the file at `path` that has a value,
// "§" read as a line break.
QHash<QString, QString> read(const QString& path);

// The texts the windows use from now on (all of them at once).
void use(const QHash<QString, QString>& texts);
// The text of `key`, or `builtIn` when the file in use has none.
QString text(const char* key, const QString& builtIn);

} // namespace tessorintexts
