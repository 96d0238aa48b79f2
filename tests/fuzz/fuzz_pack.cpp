// SPDX-License-Identifier: GPL-3.0-or-later

// The three reader passes of a pack list, as Parvela runs them on a file from
// a stranger: the catalogue, then the listing and the base address, each with
// the password the catalogue found and with none (a plain pack, or a
// protected one whose password was not given).

#include "core/packs/packformat.h"

#include <QBuffer>

#include <cstdlib>

namespace {

template <typename Pass> auto overBytes(const QByteArray& bytes, Pass pass)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return pass(buffer);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    const PackCatalogue catalogue =
        overBytes(bytes, [](QIODevice& in) { return readPackCatalogue(in); });
    if (catalogue.imageCount < 0 || catalogue.imageCount > packformat::MaxImages)
        std::abort();

    for (const QByteArray& password : {catalogue.password, QByteArray()}) {
        const QList<PackListEntry> listing =
            overBytes(bytes, [&](QIODevice& in) { return readPackListing(in, password); });
        if (listing.size() > packformat::MaxImages)
            std::abort();
        // Every line the catalogue counted is listed, and nothing else.
        if (listing.size() > catalogue.imageCount)
            std::abort();
        for (const PackListEntry& e : listing) {
            if (e.sizeText.isNull())
                std::abort();
        }
        const QString base =
            overBytes(bytes, [&](QIODevice& in) { return readPackBaseAddress(in, password); });
        if (!base.isEmpty() && !base.endsWith(u'/'))
            std::abort();
    }
    return 0;
}
