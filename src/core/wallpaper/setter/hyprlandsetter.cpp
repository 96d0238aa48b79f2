// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/wallpaper/setter/hyprlandsetter.h"

#include "core/logging.h"
#include "core/wallpaper/setter/commandrunner.h"
#include "core/wallpaper/setter/outputparts.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString hyprctl = QStringLiteral("hyprctl");

// hyprctl hands its words on to hyprpaper joined by blanks, and hyprpaper
// splits "MONITOR,FILE" at the first ",": a name holding either, or a line
// break, would reach it as another file or another monitor.
bool isPlainWord(const QString& word)
{
    return !word.contains(u',') && !word.contains(u' ') && !word.contains(u'\n') &&
           !word.contains(u'\r') && !word.contains(u'\t');
}

} // namespace

HyprlandSetter::HyprlandSetter(WallpaperSetterOptions options,
                               std::shared_ptr<CommandRunner> runner, Program swaybg)
    : SwaybgSetter(std::move(options), std::move(swaybg)), m_runner(std::move(runner))
{
}

HyprlandSetter::~HyprlandSetter() = default;

bool HyprlandSetter::apply(const Request& request, QString* error)
{
    // "listloaded" answers only while hyprpaper runs; it also names the files
    // it holds, of which ours are let go once the new one shows.
    const CommandResult listed =
        m_runner->run(hyprctl, {QStringLiteral("hyprpaper"), QStringLiteral("listloaded")});
    if (!listed.ok()) {
        qCInfo(lcWallpaper) << "hyprpaper does not answer: swaybg draws the wallpaper";
        return SwaybgSetter::apply(request, error);
    }
    QStringList loaded;
    for (const QByteArray& line : listed.standardOutput.split('\n')) {
        const QString path = QString::fromLocal8Bit(line).trimmed();
        if (path.startsWith(u'/'))
            loaded.append(path);
    }
    return applyThroughHyprpaper(request, loaded, error);
}

bool HyprlandSetter::applyThroughHyprpaper(const Request& request, const QStringList& loaded,
                                           QString* error)
{
    const QString folder = options().copyFolder.isEmpty() ? QFileInfo(request.file).absolutePath()
                                                          : options().copyFolder;
    const QList<MonitorArea>& monitors = options().monitors;
    const bool perMonitor = handsOutParts(request.spanned);

    // Each monitor's name with its file; an empty name is every monitor.
    QList<std::pair<QString, QString>> shown;
    OutputParts parts;
    if (perMonitor) {
        QStringList names;
        for (const MonitorArea& m : monitors) {
            if (m.name.isEmpty() || !isPlainWord(m.name))
                return fail(error,
                            QStringLiteral("hyprpaper cannot be given the monitor name \"%1\"")
                                .arg(m.name));
            names.append(m.name);
        }
        if (!parts.writeBeside(request.file, options().copyFolder, request.picture, monitors, names,
                               error))
            return false;
        for (qsizetype i = 0; i < parts.size(); ++i)
            shown.append({names[i], parts.path(i)});
    } else {
        shown.append({QString(), request.file});
    }
    for (const auto& [monitor, file] : shown) {
        if (!isPlainWord(file)) {
            parts.discard();
            return fail(error, QStringLiteral("hyprpaper cannot be given %1: its name holds a "
                                              "\",\" or a blank; move the program folder")
                                   .arg(file));
        }
    }

    // hyprpaper fills each monitor with the picture by default; "contain:"
    // shows it whole, the nearest it has to centring.
    const QString prefix = !perMonitor && request.style == WallpaperStyle::Centre
                               ? QStringLiteral("contain:")
                               : QString();
    for (const auto& [monitor, file] : shown) {
        if (!runCommand(*m_runner, hyprctl,
                        {QStringLiteral("hyprpaper"), QStringLiteral("preload"), file}, error) ||
            !runCommand(*m_runner, hyprctl,
                        {QStringLiteral("hyprpaper"), QStringLiteral("wallpaper"),
                         monitor + u',' + prefix + file},
                        error)) {
            parts.discard();
            return false;
        }
    }
    parts.keep();

    // Only files of ours are let go: the others are the user's own.
    const QString inFolder = QDir(folder).absolutePath() + u'/';
    for (const QString& path : loaded) {
        const bool stillShown = std::any_of(shown.cbegin(), shown.cend(),
                                            [&](const auto& s) { return s.second == path; });
        if (path.startsWith(inFolder) && !stillShown) {
            QString why;
            if (!runCommand(*m_runner, hyprctl,
                            {QStringLiteral("hyprpaper"), QStringLiteral("unload"), path}, &why))
                qCWarning(lcWallpaper) << "hyprpaper keeps an old wallpaper in memory:" << why;
        }
    }
    return true;
}
