// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/wallpaper/setter/gsettingssetter.h"

#include "core/wallpaper/setter/commandrunner.h"

#include <QUrl>

#include <optional>

namespace {

const QString kGsettings = QStringLiteral("gsettings");

struct Schema
{
    QString id;
    QString pictureKey;
    bool pictureIsUri; // MATE keeps a plain path
};

Schema schemaOf(GsettingsSetter::Desktop desktop)
{
    switch (desktop) {
    case GsettingsSetter::Desktop::Cinnamon:
        return {QStringLiteral("org.cinnamon.desktop.background"), QStringLiteral("picture-uri"),
                true};
    case GsettingsSetter::Desktop::Mate:
        return {QStringLiteral("org.mate.background"), QStringLiteral("picture-filename"), false};
    case GsettingsSetter::Desktop::Gnome:
        break;
    }
    return {QStringLiteral("org.gnome.desktop.background"), QStringLiteral("picture-uri"), true};
}

// The three schemas share the words of GNOME's background style enum.
QString placementWord(WallpaperStyle style, bool spanned)
{
    if (spanned)
        return QStringLiteral("spanned");
    switch (style) {
    case WallpaperStyle::Centre:
        return QStringLiteral("centered");
    case WallpaperStyle::Tile:
        return QStringLiteral("wallpaper");
    case WallpaperStyle::Stretch:
        break;
    }
    return QStringLiteral("stretched");
}

// A GVariant text literal, so that gsettings takes the value as it is and never
// guesses: quotes and backslashes in a path must not end or bend the string.
QString gvariantString(const QString& value)
{
    QString text = QStringLiteral("'");
    for (const QChar c : value) {
        if (c == u'\\' || c == u'\'')
            text += u'\\' + QString(c);
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            text += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            text += c;
    }
    return text + u'\'';
}

// The string in gsettings' printed form ('...' or "..." with backslash escapes).
std::optional<QString> parseGvariantString(const QString& printed)
{
    const QString text = printed.trimmed();
    if (text.size() < 2 || (text[0] != u'\'' && text[0] != u'"') || text.back() != text[0])
        return std::nullopt;
    QString value;
    for (qsizetype i = 1; i < text.size() - 1; ++i) {
        QChar c = text[i];
        if (c != u'\\') {
            value += c;
            continue;
        }
        if (++i >= text.size() - 1)
            return std::nullopt;
        c = text[i];
        const int hexDigits = c == u'u' ? 4 : c == u'U' ? 8 : 0;
        if (hexDigits) {
            bool ok = false;
            const uint code = text.mid(i + 1, hexDigits).toUInt(&ok, 16);
            if (!ok || i + hexDigits >= text.size() - 1)
                return std::nullopt;
            const char32_t ucs4 = code;
            value += QString::fromUcs4(&ucs4, 1);
            i += hexDigits;
            continue;
        }
        static const QString from = QStringLiteral("abfnrtv");
        static const QString to = QStringLiteral("\a\b\f\n\r\t\v");
        const qsizetype at = from.indexOf(c);
        value += at >= 0 ? to[at] : c;
    }
    return value;
}

} // namespace

GsettingsSetter::GsettingsSetter(Desktop desktop, WallpaperSetterOptions options,
                                 std::shared_ptr<CommandRunner> runner)
    : WallpaperSetter(std::move(options)), m_desktop(desktop), m_runner(std::move(runner))
{
}

GsettingsSetter::~GsettingsSetter() = default;

WallpaperBackend GsettingsSetter::backend() const
{
    switch (m_desktop) {
    case Desktop::Cinnamon:
        return WallpaperBackend::Cinnamon;
    case Desktop::Mate:
        return WallpaperBackend::Mate;
    case Desktop::Gnome:
        break;
    }
    return WallpaperBackend::Gnome;
}

bool GsettingsSetter::set(const QString& schema, const QString& key, const QString& value,
                          QString* error)
{
    return runCommand(*m_runner, kGsettings,
                      {QStringLiteral("set"), schema, key, gvariantString(value)}, error);
}

bool GsettingsSetter::apply(const Request& request, QString* error)
{
    const Schema schema = schemaOf(m_desktop);
    const QStringList listKeys{QStringLiteral("list-keys"), schema.id};
    const CommandResult keys = m_runner->run(kGsettings, listKeys);
    if (!keys.ok())
        return fail(error, commandFailure(kGsettings, listKeys, keys));
    const QStringList keyList =
        QString::fromUtf8(keys.standardOutput).split(u'\n', Qt::SkipEmptyParts);

    const QString picture = schema.pictureIsUri
                                ? QUrl::fromLocalFile(request.file).toString(QUrl::FullyEncoded)
                                : request.file;
    // Placement first, so the new picture appears already placed.
    if (!set(schema.id, QStringLiteral("picture-options"),
             placementWord(request.style, request.spanned), error))
        return false;
    if (!set(schema.id, schema.pictureKey, picture, error))
        return false;
    // GNOME shows this one in dark mode; left alone, dark mode keeps the old picture.
    const QString darkKey = QStringLiteral("picture-uri-dark");
    if (schema.pictureIsUri && keyList.contains(darkKey) &&
        !set(schema.id, darkKey, picture, error))
        return false;

    const QStringList get{QStringLiteral("get"), schema.id, schema.pictureKey};
    const CommandResult readBack = m_runner->run(kGsettings, get);
    if (!readBack.ok())
        return fail(error, commandFailure(kGsettings, get, readBack));
    const std::optional<QString> kept =
        parseGvariantString(QString::fromUtf8(readBack.standardOutput));
    if (kept != picture)
        return fail(error, QStringLiteral("the settings service did not keep %1 %2: it holds %3")
                               .arg(schema.id, schema.pictureKey,
                                    QString::fromUtf8(readBack.standardOutput).trimmed()));
    return true;
}
