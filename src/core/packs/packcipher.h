// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The pack cipher: a keyed byte shift over Windows-1252 bytes. Not
// cryptography; it only has to give the same bytes in both programs.

#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <cstddef>
#include <string_view>

// Both operations upper-case the key first; an empty key leaves the text as
// it is. Text byte i (from 0) is combined with key byte (i + 1) mod length.
QByteArray encipherText(const QByteArray& text, const QByteArray& key);
QByteArray decipherText(const QByteArray& text, const QByteArray& key);

namespace packcipher {

constexpr unsigned char upperAscii(unsigned char c)
{
    return (c >= 'a' && c <= 'z') ? c - 0x20 : c;
}

// encipherText at compile time, for the fixed values (printable ASCII only).
template <std::size_t N>
constexpr std::array<char, N> encryptFixed(std::string_view text, std::string_view key)
{
    std::array<char, N> out{};
    for (std::size_t i = 0; i < N; ++i) {
        const unsigned k = upperAscii(static_cast<unsigned char>(key[(i + 1) % key.size()]));
        out[i] = static_cast<char>((static_cast<unsigned char>(text[i]) + k) & 0xFF);
    }
    return out;
}

} // namespace packcipher
