// SPDX-License-Identifier: GPL-3.0-or-later

// The pack cipher: deciphering what was enciphered under the same key gives
// the text back, for any key and text, and neither changes the length.

#include "core/packs/packcipher.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const std::string key = in.ConsumeRandomLengthString(64);
    const std::string rest = in.ConsumeRemainingBytesAsString();
    const QByteArray k = QByteArray::fromStdString(key);
    const QByteArray text = QByteArray::fromStdString(rest);

    const QByteArray enciphered = encipherText(text, k);
    if (enciphered.size() != text.size() || decipherText(enciphered, k) != text)
        std::abort();
    const QByteArray deciphered = decipherText(text, k);
    if (deciphered.size() != text.size() || encipherText(deciphered, k) != text)
        std::abort();
    return 0;
}
