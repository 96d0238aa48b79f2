// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/wallpaper/setter/lxqtsetter.h"

#include "core/wallpaper/setter/commandrunner.h"

LxqtSetter::LxqtSetter(WallpaperSetterOptions options, std::shared_ptr<CommandRunner> runner)
    : WallpaperSetter(std::move(options)), m_runner(std::move(runner))
{
}

LxqtSetter::~LxqtSetter() = default;

bool LxqtSetter::apply(const Request& request, QString* error)
{
    // The path is absolute, so it can never be read as an option.
    return runCommand(*m_runner, QStringLiteral("pcmanfm-qt"),
                      {QStringLiteral("--set-wallpaper"), request.file,
                       QStringLiteral("--wallpaper-mode"), modeWord(request.style)},
                      error);
}
