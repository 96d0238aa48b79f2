// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/wallpaper/setter/kdesetter.h"

#include "core/wallpaper/setter/commandrunner.h"

#include <QUrl>

namespace {

// The FillMode values of Plasma's image wallpaper.
enum FillMode
{
    Stretch = 0,
    Tile = 3,
    Centre = 6
};

int fillMode(WallpaperStyle style)
{
    switch (style) {
    case WallpaperStyle::Centre:
        return Centre;
    case WallpaperStyle::Tile:
        return Tile;
    case WallpaperStyle::Stretch:
        break;
    }
    // Plasma has no spanning placement: a spanned canvas is stretched on each
    // desktop like any other.
    return Stretch;
}

// A JavaScript string literal that holds `value` exactly, whatever it contains
// (also valid JSON, which is how the tests read it back).
QString javaScriptString(const QString& value)
{
    QString text = QStringLiteral("\"");
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        if (c == u'\\' || c == u'"')
            text += u'\\' + QString(c);
        else if (u < 0x20 || u == 0x7f || u == 0x2028 || u == 0x2029)
            text += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
        else
            text += c;
    }
    return text + u'"';
}

} // namespace

KdeSetter::KdeSetter(WallpaperSetterOptions options, std::shared_ptr<CommandRunner> runner)
    : WallpaperSetter(std::move(options)), m_runner(std::move(runner))
{
}

KdeSetter::~KdeSetter() = default;

QString KdeSetter::plasmaScript(const QString& url, int fillMode)
{
    return QStringLiteral(
               "var image = %1;\n"
               "var all = desktops();\n"
               "for (var i = 0; i < all.length; ++i) {\n"
               "    var d = all[i];\n"
               "    d.wallpaperPlugin = \"org.kde.image\";\n"
               "    d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];\n"
               "    d.writeConfig(\"Image\", image);\n"
               "    d.writeConfig(\"FillMode\", %2);\n"
               "}\n")
        .arg(javaScriptString(url),
             QString::number(fillMode)); // one pass: "%" in the address stays
}

bool KdeSetter::apply(const Request& request, QString* error)
{
    const QString url = QUrl::fromLocalFile(request.file).toString(QUrl::FullyEncoded);
    // dbus-send takes everything after "string:" as the value, unparsed.
    return runCommand(*m_runner, QStringLiteral("dbus-send"),
                      {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                       QStringLiteral("--reply-timeout=4000"),
                       QStringLiteral("--dest=org.kde.plasmashell"),
                       QStringLiteral("--type=method_call"), QStringLiteral("/PlasmaShell"),
                       QStringLiteral("org.kde.PlasmaShell.evaluateScript"),
                       "string:" + plasmaScript(url, fillMode(request.style))},
                      error);
}
