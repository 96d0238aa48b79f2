// SPDX-License-Identifier: GPL-3.0-or-later

// The picture loader on raw bytes, as a wallpaper change or a downloaded
// picture meets them: any target size and load scope, any bytes. It must
// refuse or decode without crashing, and never ask for more memory than its
// cap (scripts/fuzz runs this target with a malloc limit just above it).

#include "core/wallpaper/pictureloader.h"

#include <QCoreApplication>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Qt finds its image format plugins through the application.
    static QCoreApplication app(*argc, *argv);
    return 0;
}

// The first byte chooses the scope and the canvas (a corpus file is that
// byte followed by a picture file); the rest is the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t choice = data[0];
    const auto scope = static_cast<LoadScope>(choice % 3);
    QSize target;
    size_t used = 1;
    switch ((choice / 3) % 4) {
    case 0: // none: a full decode, as for a favourite
        break;
    case 1:
        target = QSize(1920, 1080);
        break;
    case 2: // across two screens
        target = QSize(3840, 1080);
        break;
    default: // any canvas, from the next four bytes
        if (size < 5)
            return 0;
        target = QSize(1 + (data[1] << 8 | data[2]) % 8000, 1 + (data[3] << 8 | data[4]) % 8000);
        used = 5;
        break;
    }
    const QByteArray bytes(reinterpret_cast<const char*>(data + used), qsizetype(size - used));
    const LoadedPicture p = loadPicture(bytes, target, scope);
    if (p.ok()) {
        if (p.image.isNull() || p.naturalSize.isEmpty())
            std::abort();
        if (qint64(p.image.sizeInBytes()) > MaxDecodeBytes)
            std::abort();
    }
    return 0;
}
