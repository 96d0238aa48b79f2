// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/settings/netarchive.h"

#include "core/settings/profile.h"
#include "core/util/cp1252.h"

namespace {

// What a settings line gives back unchanged after the leading "1": no NUL,
// no line break, no blank at the end (values are trimmed when read).
bool survivesLine(const QByteArray& bytes)
{
    for (char c : bytes) {
        if (c == '\0' || c == '\r' || c == '\n')
            return false;
    }
    // Leading blanks do no harm because the stored value starts with its prefix character; only
    // the end of a value is trimmed when read.
    return bytes.isEmpty() || (bytes.back() != ' ' && bytes.back() != '\t');
}

bool isHex(QStringView text)
{
    // Only even lengths are accepted, so each pair of digits makes one byte; an empty rest is not
    // hex.
    if (text.isEmpty() || text.size() % 2 != 0)
        return false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
            return false;
    }
    return true;
}

} // namespace

QString netArchiveValue(bool checked, const QByteArray& enciphered)
{
    if (!checked)
        return QStringLiteral("0");
    // One character of the stored value is taken by the "1" or "2" prefix.
    const qsizetype room = ProfileFile::MaxValueLength - 1;
    if (enciphered.isEmpty())
        return QStringLiteral("1");
    if (survivesLine(enciphered) && enciphered.size() <= room)
        return u'1' + cp1252::toUnicode(enciphered);
    // Hex doubles the length: a 10-byte password holding an LF is stored as "2" followed by 20 hex
    // digits.
    if (enciphered.size() * 2 <= room)
        return u'2' + QString::fromLatin1(enciphered.toHex());
    return QStringLiteral("1");
}

QByteArray netArchivePassword(QStringView value)
{
    if (value.size() <= 1)
        return {};
    const QStringView rest = value.sliced(1);
    // A "2" value whose rest is not valid hex, and every "1" value, is read as Windows-1252 text
    // after its first character.
    if (value.front() == u'2' && isHex(rest))
        return QByteArray::fromHex(rest.toLatin1());
    return cp1252::fromUnicode(rest);
}
