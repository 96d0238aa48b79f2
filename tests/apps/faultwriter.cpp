// SPDX-License-Identifier: GPL-3.0-or-later

// Saves the settings, or writes a pack list, over and over, alternating the
// two contents of faultcontent.h, until it is killed. The kill tests start it,
// stop it before one of its writes takes the file's name and kill it there.
// With "bitmap" it writes one wallpaper bitmap and ends: the tests run that
// with no room, or as a user who may not write the folder.
//
//   faultwriter settings FILE | faultwriter pack FILE | faultwriter bitmap FILE
//
// "ready" goes to the output once the loop begins; any failed write ends the
// program with status 1 and the reason.

#include "core/settings/settingsfile.h"
#include "core/wallpaper/bmpwriter.h"
#include "faultcontent.h"

#include <QImage>
#include <QString>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "settings") != 0 && std::strcmp(argv[1], "pack") != 0 &&
                      std::strcmp(argv[1], "bitmap") != 0)) {
        std::fprintf(stderr, "usage: faultwriter settings|pack|bitmap FILE\n");
        return 2;
    }
    const bool settings = std::strcmp(argv[1], "settings") == 0;
    const QString path = QString::fromLocal8Bit(argv[2]);

    if (std::strcmp(argv[1], "bitmap") == 0) {
        QImage wallpaper(400, 300, QImage::Format_RGB32);
        for (int y = 0; y < wallpaper.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(wallpaper.scanLine(y));
            for (int x = 0; x < wallpaper.width(); ++x)
                row[x] = qRgb(x * 7 + y, y * 13 + x, x ^ y);
        }
        Failure failure;
        if (!saveBmp24(wallpaper, path, &failure)) {
            std::fprintf(stderr, "faultwriter: %s\n", qPrintable(failure.logText()));
            return 1;
        }
        return 0;
    }

    SettingsModel models[2];
    PackContent packs[2];
    for (int v = 0; v < 2; ++v) {
        faultcontent::fillSettings(models[v], v);
        packs[v] = faultcontent::pack(v);
    }
    ProfileFile file(path);

    std::printf("ready\n");
    std::fflush(stdout);
    for (unsigned n = 0;; ++n) {
        QString error;
        const bool ok = settings ? saveSettingsFile(models[n % 2], file, &error)
                                 : writePack(path, packs[n % 2], &error);
        if (!ok) {
            std::fprintf(stderr, "faultwriter: %s\n", qPrintable(error));
            return 1;
        }
    }
}
