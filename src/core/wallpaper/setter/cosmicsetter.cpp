// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/wallpaper/setter/cosmicsetter.h"

#include "core/util/atomicfile.h"
#include "core/wallpaper/setter/outputparts.h"

#include <QDir>
#include <QStandardPaths>

namespace {

// A string as the service's settings format writes one: quotes and
// backslashes escaped, control characters as \u{..}.
QByteArray quoted(const QString& text)
{
    QByteArray out = "\"";
    for (const char c : text.toUtf8()) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (static_cast<unsigned char>(c) < 0x20)
            out += "\\u{" + QByteArray::number(int(c), 16) + '}';
        else
            out += c;
    }
    return out + '"';
}

QByteArray scalingMode(WallpaperStyle style)
{
    // The service fills, fits or stretches; the canvas is already the
    // screen's size, so only a picture at its own size is placed by it:
    // fitted on black where it would be centred or tiled.
    return style == WallpaperStyle::Stretch ? "Stretch" : "Fit((0.0, 0.0, 0.0))";
}

} // namespace

CosmicSetter::CosmicSetter(WallpaperSetterOptions options, QString configFolder)
    : WallpaperSetter(std::move(options)), m_configFolder(std::move(configFolder))
{
    if (m_configFolder.isEmpty())
        m_configFolder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         QStringLiteral("/cosmic/com.system76.CosmicBackground/v1");
}

CosmicSetter::~CosmicSetter() = default;

QByteArray CosmicSetter::entry(const QString& output, const QString& file, WallpaperStyle style)
{
    return "(\n    output: " + quoted(output) + ",\n    source: Path(" + quoted(file) +
           "),\n    filter_by_theme: false,\n    rotation_frequency: 900,\n"
           "    filter_method: Lanczos,\n    scaling_mode: " +
           scalingMode(style) + ",\n    sampling_method: Alphanumeric,\n)";
}

bool CosmicSetter::wantsFreshName(bool spanned) const
{
    return !handsOutParts(spanned);
}

bool CosmicSetter::write(const QString& key, const QByteArray& value, QString* error) const
{
    if (!QDir().mkpath(m_configFolder))
        return fail(error, QStringLiteral("cannot create the folder %1").arg(m_configFolder));
    return writeFileAtomically(m_configFolder + u'/' + key, value, error);
}

bool CosmicSetter::apply(const Request& request, QString* error)
{
    if (!handsOutParts(request.spanned)) {
        // The picture first: the switch back to one picture for all then
        // shows the new one at once.
        return write(QStringLiteral("all"),
                     entry(QStringLiteral("all"), request.file, request.style), error) &&
               write(QStringLiteral("same-on-all"), "true", error);
    }
    const QList<MonitorArea>& monitors = options().monitors;
    QStringList names;
    for (const MonitorArea& m : monitors) {
        // The name becomes a file name in the settings folder.
        if (!isPlainOutputName(m.name))
            return fail(error, QStringLiteral("COSMIC's screen \"%1\" has a name that cannot be "
                                              "used safely")
                                   .arg(m.name));
        names.append(m.name);
    }
    OutputParts parts;
    if (!parts.writeBeside(request.file, options().copyFolder, request.picture, monitors, names,
                           error))
        return false;
    QByteArray list = "[";
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (!write(QStringLiteral("output.") + names[i],
                   entry(names[i], parts.path(i), WallpaperStyle::Stretch), error)) {
            parts.discard();
            return false;
        }
        list += (i ? ", " : "") + quoted(names[i]);
    }
    if (!write(QStringLiteral("backgrounds"), list + ']', error) ||
        !write(QStringLiteral("same-on-all"), "false", error)) {
        parts.discard();
        return false;
    }
    parts.keep();
    return true;
}
