// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/wallpaper/setter/lxqtsetter.h"

#include "core/wallpaper/setter/commandrunner.h"

LxqtSetter::LxqtSetter(Desktop desktop, WallpaperSetterOptions options,
                       std::shared_ptr<CommandRunner> runner)
    : WallpaperSetter(std::move(options)), m_desktop(desktop), m_runner(std::move(runner))
{
}

LxqtSetter::~LxqtSetter() = default;

bool LxqtSetter::apply(const Request& request, QString* error)
{
    // The path is absolute, so it can never be read as an option. pcmanfm
    // stretches one picture over all the screens in its "screen" mode.
    const bool lxde = m_desktop == Desktop::Lxde;
    const QString mode =
        lxde && request.spanned ? QStringLiteral("screen") : modeWord(request.style);
    return runCommand(
        *m_runner, lxde ? QStringLiteral("pcmanfm") : QStringLiteral("pcmanfm-qt"),
        {QStringLiteral("--set-wallpaper"), request.file, QStringLiteral("--wallpaper-mode"), mode},
        error);
}
