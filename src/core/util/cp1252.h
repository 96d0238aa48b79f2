// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Windows-1252 text, as used by settings, language files and pack lists made on
// Windows, and the read rule for local text files (valid UTF-8 is UTF-8,
// anything else is Windows-1252).

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace cp1252 {

// Every byte maps to one character. The five bytes the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the same
// value, as Windows does, so that any byte string survives a round trip.
QChar toUnicode(uchar byte);
QString toUnicode(QByteArrayView bytes);

// A character the code page cannot hold becomes "?" (one "?" per code point).
QByteArray fromUnicode(QStringView text);

// True when every character of the text has a byte of its own.
bool canEncode(QStringView text);

// Upper case within the code page: a-z and the small accented letters
// (including š, œ, ž and ÿ); every other byte is returned unchanged.
uchar toUpper(uchar byte);
QByteArray toUpper(QByteArrayView bytes);

} // namespace cp1252

// Strict UTF-8 check: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(QByteArrayView bytes);

// The read rule for local text files: bytes that are valid UTF-8 are decoded as
// UTF-8 (a leading byte-order mark is dropped), anything else as Windows-1252.
QString decodeUtf8OrCp1252(QByteArrayView bytes);
