// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The remembered state of one pack list, one key per pack file name in the
// settings file's section "NetArchive": "0" (or nothing) when the pack is not
// in use, "1" when it is, "1" followed by the accepted password (enciphered
// under the fixed key) for a protected pack.
//
// The enciphered password is raw bytes and may hold a NUL, a line break or
// trailing blanks, none of which survive a settings line. Such a password is
// kept as "2" followed by its bytes in hexadecimal instead.

#include <QByteArray>
#include <QString>
#include <QStringView>

inline constexpr QStringView NetArchiveSection = u"NetArchive";

// The value to store for a pack. A password too long for any form is left
// out: the pack is then remembered as in use and asks again.
QString netArchiveValue(bool checked, const QByteArray& enciphered);

// The enciphered password held by a stored value longer than one character
// (everything after its first character); empty for "", "0" and "1".
QByteArray netArchivePassword(QStringView value);
