// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/wallpaper/setter/swaysetter.h"

#include "core/wallpaper/setter/commandrunner.h"

SwaySetter::SwaySetter(WallpaperSetterOptions options, std::shared_ptr<CommandRunner> runner)
    : WallpaperSetter(std::move(options)), m_runner(std::move(runner))
{
}

SwaySetter::~SwaySetter() = default;

bool SwaySetter::isPlainPath(const QString& path)
{
    // swaymsg joins its arguments into one command line that sway splits again
    // at blanks, ";" and ",", and sway passes the file name through wordexp(3),
    // which expands "$", "~", quotes and backquotes. Quoting cannot be made
    // safe for both layers at once, so only names that need none are sent.
    if (!path.startsWith(u'/'))
        return false;
    static const QString allowed = QStringLiteral("/._-+@=:%");
    for (const QChar c : path) {
        if (!c.isLetterOrNumber() && !allowed.contains(c))
            return false;
    }
    return true;
}

bool SwaySetter::apply(const Request& request, QString* error)
{
    if (!isPlainPath(request.file))
        return fail(error, QStringLiteral("sway cannot be given %1 safely: move the program "
                                          "folder to a path of letters, digits and /._-+@=:%")
                               .arg(request.file));
    return runCommand(*m_runner, QStringLiteral("swaymsg"),
                      {QStringLiteral("output"), QStringLiteral("*"), QStringLiteral("bg"),
                       request.file, modeWord(request.style)},
                      error);
}
