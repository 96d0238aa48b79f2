// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/util/cp1252.h"

#include <array>
#include <cstring>

namespace {

// Code points of the bytes 0x80 to 0x9F; the undefined ones keep their value.
constexpr std::array<char16_t, 32> kHighTable = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98-9F
};

// Bytes below 0x80 and from 0xA0 to 0xFF equal their code points; other characters are looked up
// in the table, and a code point from 0x80 to 0x9F that is not in the table gives -1.
int encodeOne(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (int i = 0; i < 32; ++i) {
        if (kHighTable[i] == c)
            return 0x80 + i;
    }
    return -1;
}

} // namespace

namespace cp1252 {

QChar toUnicode(uchar byte)
{
    // Only the 32 bytes from 0x80 to 0x9F go through the table, indexed by byte - 0x80; every
    // other byte is its own code point.
    if (byte >= 0x80 && byte < 0xA0)
        return QChar(kHighTable[byte - 0x80]);
    return QChar(byte);
}

QString toUnicode(QByteArrayView bytes)
{
    // One character per byte, so the string is as long as the input.
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* dst = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        dst[i] = toUnicode(static_cast<uchar>(bytes[i]));
    return out;
}

QByteArray fromUnicode(QStringView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // A surrogate pair stands for one character outside this code page, so it becomes a single
        // '?'; a lone surrogate also gives '?' through encodeOne.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out.append('?');
            ++i;
            continue;
        }
        const int b = encodeOne(c);
        out.append(b < 0 ? '?' : static_cast<char>(b));
    }
    return out;
}

bool canEncode(QStringView text)
{
    // A surrogate pair fails here, matching the '?' that fromUnicode would write.
    for (QChar c : text) {
        if (encodeOne(c.unicode()) < 0)
            return false;
    }
    return true;
}

uchar toUpper(uchar b)
{
    if (b >= 'a' && b <= 'z')
        return b - 0x20;
    // Shifts 0xE0 to 0xFE down by 0x20, for example 0xE9 to 0xC9; 0xF7 is left unchanged.
    if (b >= 0xE0 && b <= 0xFE && b != 0xF7)
        return b - 0x20;
    switch (b) {
    case 0x9A:
        return 0x8A; // š
    case 0x9C:
        return 0x8C; // œ
    case 0x9E:
        return 0x8E; // ž
    case 0xFF:
        return 0x9F; // ÿ
    default:
        return b;
    }
}

QByteArray toUpper(QByteArrayView bytes)
{
    QByteArray out(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = static_cast<char>(toUpper(static_cast<uchar>(bytes[i])));
    return out;
}

} // namespace cp1252

bool isValidUtf8(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        // Fast path over plain ASCII, eight bytes at a time.
        while (end - p >= 8) {
            quint64 w;
            memcpy(&w, p, 8);
            // A set high bit in any of the eight bytes stops the fast path at this word.
            if (w & 0x8080808080808080ULL)
                break;
            p += 8;
        }
        if (p == end)
            break;
        const uchar c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int extra;
        char32_t cp;
        char32_t min;
        // Lead bytes 0xC0, 0xC1 and 0xF5 to 0xFF are rejected here; for example, C3 A9 gives cp
        // 0x03, then (0x03 << 6) | 0x29 = 0xE9, which is at least 0x80 and valid.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1, cp = c & 0x1F, min = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2, cp = c & 0x0F, min = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3, cp = c & 0x07, min = 0x10000;
        } else {
            return false;
        }
        // The lead byte and its `extra` continuation bytes must all lie before `end`.
        if (end - p <= extra)
            return false;
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        // Rejects overlong forms (E0 80 80 decodes to 0, below 0x800), values above 0x10FFFF and
        // surrogate code points.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        p += extra + 1;
    }
    return true;
}

QString decodeUtf8OrCp1252(QByteArrayView bytes)
{
    if (isValidUtf8(bytes)) {
        // The byte-order mark is dropped only from valid UTF-8; empty input counts as valid and
        // gives an empty string.
        if (bytes.startsWith("\xEF\xBB\xBF"))
            bytes = bytes.sliced(3);
        return QString::fromUtf8(bytes);
    }
    return cp1252::toUnicode(bytes);
}
