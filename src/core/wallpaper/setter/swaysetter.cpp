// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/wallpaper/setter/swaysetter.h"

#include "core/wallpaper/setter/commandrunner.h"
#include "core/wallpaper/setter/outputparts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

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

QStringList SwaySetter::outputNames(const QList<MonitorArea>& monitors)
{
    struct Output
    {
        QString name;
        QPoint topLeft;
    };
    std::vector<Output> outputs;
    const CommandResult r =
        m_runner->run(QStringLiteral("swaymsg"),
                      {QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("get_outputs")});
    if (r.ok()) {
        for (const QJsonValue& v : QJsonDocument::fromJson(r.standardOutput).array()) {
            const QJsonObject o = v.toObject();
            const QJsonObject rect = o.value(QStringLiteral("rect")).toObject();
            outputs.push_back({o.value(QStringLiteral("name")).toString(),
                               QPoint(rect.value(QStringLiteral("x")).toInt(),
                                      rect.value(QStringLiteral("y")).toInt())});
        }
    }
    QStringList names;
    for (const MonitorArea& m : monitors) {
        QString name = m.name;
        const bool known = std::any_of(outputs.cbegin(), outputs.cend(),
                                       [&](const Output& o) { return o.name == m.name; });
        if (!known) {
            const auto at = std::find_if(outputs.cbegin(), outputs.cend(), [&](const Output& o) {
                return o.topLeft == m.geometry.topLeft();
            });
            if (at != outputs.cend())
                name = at->name;
        }
        names.append(name);
    }
    return names;
}

// sway hands each output the whole of the file it is given, scaled: a picture
// across the screens would show whole on every one. Each output gets the
// part of the canvas that lies on it instead, at its own size ("stretch" then
// changes nothing).
bool SwaySetter::applyPerOutput(const Request& request, QString* error)
{
    const QList<MonitorArea>& monitors = options().monitors;
    const QStringList names = outputNames(monitors);
    for (const QString& name : names) {
        if (!isPlainOutputName(name))
            return fail(
                error,
                QStringLiteral("sway cannot be given the output name \"%1\" safely").arg(name));
    }
    OutputParts parts;
    if (!parts.writeBeside(request.file, options().copyFolder, request.picture, monitors, names,
                           error))
        return false;
    QStringList arguments;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (!isPlainPath(parts.path(i))) {
            parts.discard();
            return fail(error, QStringLiteral("sway cannot be given %1 safely: move the program "
                                              "folder to a path of letters, digits and /._-+@=:%")
                                   .arg(parts.path(i)));
        }
        if (!arguments.isEmpty())
            arguments << QStringLiteral(";");
        arguments << QStringLiteral("output") << names[i] << QStringLiteral("bg") << parts.path(i)
                  << QStringLiteral("stretch");
    }
    if (!runCommand(*m_runner, QStringLiteral("swaymsg"), arguments, error)) {
        parts.discard();
        return false;
    }
    parts.keep();
    return true;
}

bool SwaySetter::wantsFreshName(bool spanned) const
{
    return !handsOutParts(spanned);
}

bool SwaySetter::apply(const Request& request, QString* error)
{
    if (handsOutParts(request.spanned))
        return applyPerOutput(request, error);
    if (!isPlainPath(request.file))
        return fail(error, QStringLiteral("sway cannot be given %1 safely: move the program "
                                          "folder to a path of letters, digits and /._-+@=:%")
                               .arg(request.file));
    return runCommand(*m_runner, QStringLiteral("swaymsg"),
                      {QStringLiteral("output"), QStringLiteral("*"), QStringLiteral("bg"),
                       request.file, modeWord(request.style)},
                      error);
}
