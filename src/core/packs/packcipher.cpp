// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/packs/packcipher.h"

#include "core/util/cp1252.h"

namespace {

QByteArray shift(QByteArrayView text, QByteArrayView keyIn, int sign)
{
    // The key is upper-cased first, so keys that differ only in letter case give the same bytes.
    const QByteArray key = cp1252::toUpper(keyIn);
    if (key.isEmpty())
        return text.toByteArray();
    QByteArray out(text.size(), Qt::Uninitialized);
    const qsizetype len = key.size();
    // The key position starts at 1, or at 0 for a one-byte key, and wraps to 0 after the last key
    // byte.
    qsizetype k = len > 1 ? 1 : 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int c = static_cast<uchar>(text[i]);
        const int kb = static_cast<uchar>(key[k]);
        // Enciphering adds mod 256 and deciphering subtracts, so one undoes the other: 250 plus 10
        // gives 4, and 4 minus 10 gives 250 again.
        out[i] = static_cast<char>((c + sign * kb) & 0xFF);
        if (++k == len)
            k = 0;
    }
    return out;
}

} // namespace

QByteArray encipherText(const QByteArray& text, const QByteArray& key)
{
    return shift(text, key, +1);
}
QByteArray decipherText(const QByteArray& text, const QByteArray& key)
{
    return shift(text, key, -1);
}
