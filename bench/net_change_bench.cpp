// SPDX-License-Identifier: GPL-3.0-or-later

// One wallpaper change from the internet, as Parvela makes it: the address is
// downloaded into memory, kept as "FromNET.jpg", decoded, composed for the
// screen and saved as "FromNET.bmp"; the desktop is a setter that takes the
// file and does nothing, so that the figure is the program's own work.
//   net_change_bench URL FOLDER [LAYOUT]
// LAYOUT is the desktop layout (0 centre, 1 tile, 2 fit, 3 zoom, the
// default): in 0 to 2 the picture is composed on its own canvas.
// The screen is the platform's: run it under
//   QT_QPA_PLATFORM=offscreen:configfile=SCREEN.json
// for a fixed size (bench/net_change_bench.sh writes one for 1920 x 1080).

#include "core/net/netchange.h"
#include "core/settings/settingsmodel.h"
#include "core/util/clock.h"
#include "core/wallpaper/wallpaperchanger.h"
#include "warmup.h"

#include <QGuiApplication>
#include <QNetworkAccessManager>

#include <cstdio>
#include <cstdlib>

namespace {

class NoDesktop : public WallpaperSetter
{
public:
    using WallpaperSetter::WallpaperSetter;
    WallpaperBackend backend() const override { return WallpaperBackend::Lxqt; }

protected:
    bool apply(const Request&, QString*) override { return true; }
    bool wantsFreshName(bool) const override { return false; }
};

} // namespace

int main(int argc, char** argv)
{
    const int layout = argc == 4 ? std::atoi(argv[3]) : 3;
    if ((argc != 3 && argc != 4) || layout < 0 || layout > 3) {
        std::fprintf(stderr, "usage: net_change_bench URL FOLDER [LAYOUT 0-3]\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    warmUpLikeARunningParvela();
    const AppPaths paths = AppPaths::inFolder(QString::fromLocal8Bit(argv[2]));
    if (!paths.ensureAppFolder())
        return 1;
    SettingsModel settings;
    settings.setDesktopMode(layout);
    WallpaperChanger changer(&settings, paths, &SystemClock::instance(),
                             [](WallpaperBackend, WallpaperSetterOptions options) {
                                 return std::make_unique<NoDesktop>(std::move(options));
                             });
    changer.setBackend(WallpaperBackend::Lxqt);
    QNetworkAccessManager manager;
    NetWallpaperChange net(&changer, &settings, paths, &SystemClock::instance(), &manager);
    int status = 1;

    QObject::connect(
        &net, &NetWallpaperChange::finished, &app, [&](bool ok, const Failure& failure) {
            if (!ok)
                std::fprintf(stderr, "net_change_bench: %s\n", qPrintable(failure.logText()));
            status = ok ? 0 : 1;
            app.quit();
        });
    if (!net.start(QString::fromLocal8Bit(argv[1])))
        return 1;
    app.exec();
    return status;
}
