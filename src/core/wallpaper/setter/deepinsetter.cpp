// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/wallpaper/setter/deepinsetter.h"

#include "core/wallpaper/setter/commandrunner.h"
#include "core/wallpaper/setter/outputparts.h"

namespace {

struct Service
{
    const char* name;
    const char* path;
};

// The newer name first: DDE 23 keeps the old one no more.
constexpr Service kServices[] = {
    {"org.deepin.dde.Appearance1", "/org/deepin/dde/Appearance1"},
    {"com.deepin.daemon.Appearance", "/com/deepin/daemon/Appearance"},
};

bool serviceMissing(const CommandResult& result)
{
    return result.started && result.standardError.contains("ServiceUnknown");
}

} // namespace

DeepinSetter::DeepinSetter(WallpaperSetterOptions options, std::shared_ptr<CommandRunner> runner)
    : WallpaperSetter(std::move(options)), m_runner(std::move(runner))
{
}

DeepinSetter::~DeepinSetter() = default;

bool DeepinSetter::wantsFreshName(bool spanned) const
{
    return !handsOutParts(spanned);
}

bool DeepinSetter::setMonitor(const QString& monitor, const QString& file, QString* error)
{
    for (int i = m_service; i < int(std::size(kServices)); ++i) {
        const QString name = QLatin1String(kServices[i].name);
        const QString program = QStringLiteral("dbus-send");
        // dbus-send takes everything after "string:" as the value, unparsed.
        const QStringList arguments{QStringLiteral("--session"),
                                    QStringLiteral("--print-reply"),
                                    QStringLiteral("--reply-timeout=4000"),
                                    QStringLiteral("--dest=") + name,
                                    QLatin1String(kServices[i].path),
                                    name + QStringLiteral(".SetMonitorBackground"),
                                    QStringLiteral("string:") + monitor,
                                    QStringLiteral("string:") + file};
        const CommandResult result = m_runner->run(program, arguments);
        if (result.ok()) {
            m_service = i;
            return true;
        }
        if (!serviceMissing(result) || i + 1 == int(std::size(kServices)))
            return fail(error, commandFailure(program, arguments, result));
    }
    return false;
}

bool DeepinSetter::apply(const Request& request, QString* error)
{
    const QList<MonitorArea>& monitors = options().monitors;
    if (monitors.isEmpty())
        return fail(error, QStringLiteral("Deepin sets each monitor by its name, and no monitor "
                                          "is known"));
    if (!handsOutParts(request.spanned)) {
        for (const MonitorArea& m : monitors) {
            if (!setMonitor(m.name, request.file, error))
                return false;
        }
        return true;
    }
    OutputParts parts;
    if (!parts.writeBeside(request.file, options().copyFolder, request.picture, monitors, {},
                           error))
        return false;
    for (qsizetype i = 0; i < monitors.size(); ++i) {
        if (!setMonitor(monitors[i].name, parts.path(i), error)) {
            // Monitors already set keep showing their part.
            if (i == 0)
                parts.discard();
            return false;
        }
    }
    parts.keep();
    return true;
}
