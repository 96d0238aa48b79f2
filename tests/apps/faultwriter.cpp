// Saves the settings, or writes a pack list, over and over, alternating the
// two contents of faultcontent.h, until it is killed. The kill tests start it,
// kill it at a random moment and look at what the kill left.
//
//   faultwriter settings FILE | faultwriter pack FILE
//
// "ready" goes to the output once the loop begins; any failed write ends the
// program with status 1 and the reason.

#include "core/settings/settingsfile.h"
#include "faultcontent.h"

#include <QString>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "settings") != 0 && std::strcmp(argv[1], "pack") != 0)) {
        std::fprintf(stderr, "usage: faultwriter settings|pack FILE\n");
        return 2;
    }
    const bool settings = std::strcmp(argv[1], "settings") == 0;
    const QString path = QString::fromLocal8Bit(argv[2]);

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
        const bool ok = settings ? iniSALVA(models[n % 2], file, &error)
                                 : writePack(path, packs[n % 2], &error);
        if (!ok) {
            std::fprintf(stderr, "faultwriter: %s\n", qPrintable(error));
            return 1;
        }
    }
}
