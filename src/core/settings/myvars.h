// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Small helpers shared across the program: language-file reads, file tests and
// the bracketed display name of a picture.

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

// A value of the profile file at path (no default: empty when missing), with
// every "§" turned into CR LF: language files carry line breaks that way.
QString langREADstr(QStringView section, QStringView key, const QString& path);

// True when a regular file (of any length, 0 included) is at the path.
bool fileEXISTS(const QString& path);

// True when a file or a folder is at the path; false for an empty path.
bool pathEXISTS(const QString& path);

// "[" + last component without its last four characters + "]", split at "\"
// when the text holds one, else at "/"; "[]" when it holds neither. Empty
// (no value) when the last component is shorter than four characters: the
// caller decides what that means.
std::optional<QString> bracketNAME(const QString& pathOrAddress);

// The folder path with "/" at its end (added when missing).
QString withSlash(QString folder);

// Replaces the file at path with `bytes` in one step: on any failure the old
// file stays whole and `error` says why.
bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);
