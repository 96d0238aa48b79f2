// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/wallpaper/setter/kdesetter.h"

#include "core/wallpaper/setter/commandrunner.h"
#include "core/wallpaper/setter/outputparts.h"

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
    // Plasma has no spanning placement: a spanned canvas on one screen is
    // stretched like any other, and on several each screen gets its part.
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

QString KdeSetter::perScreenScript(const QList<ScreenPart>& parts)
{
    // Plasma's screen geometry is in its own (logical) pixels while the parts
    // were cut in device pixels: both layouts are measured against their own
    // bounding box, and each desktop takes the part nearest its screen's place
    // in it, which is its own part under any common scale.
    QString list;
    for (const ScreenPart& part : parts) {
        const QRect& r = part.geometry;
        list += QStringLiteral("    {x: %1, y: %2, w: %3, h: %4, image: %5},\n")
                    .arg(r.x())
                    .arg(r.y())
                    .arg(r.width())
                    .arg(r.height())
                    .arg(javaScriptString(part.url));
    }
    return QStringLiteral("var parts = [\n") + list +
           QStringLiteral(
               "];\n"
               "function box(rects) {\n"
               "    var b = {x: rects[0].x, y: rects[0].y, r: rects[0].x + rects[0].w, b: "
               "rects[0].y + rects[0].h};\n"
               "    for (var i = 1; i < rects.length; ++i) {\n"
               "        b.x = Math.min(b.x, rects[i].x); b.y = Math.min(b.y, rects[i].y);\n"
               "        b.r = Math.max(b.r, rects[i].x + rects[i].w);\n"
               "        b.b = Math.max(b.b, rects[i].y + rects[i].h);\n"
               "    }\n"
               "    return {x: b.x, y: b.y, w: Math.max(1, b.r - b.x), h: Math.max(1, b.b - "
               "b.y)};\n"
               "}\n"
               "function scaled(r, b) {\n"
               "    return [(r.x - b.x) / b.w, (r.y - b.y) / b.h, r.w / b.w, r.h / b.h];\n"
               "}\n"
               "var all = desktops();\n"
               "var placed = [];\n"
               "for (var i = 0; i < all.length; ++i) {\n"
               "    if (all[i].screen < 0)\n"
               "        continue;\n"
               "    var g = screenGeometry(all[i].screen);\n"
               "    placed.push({d: all[i], x: g.x, y: g.y, w: g.width, h: g.height});\n"
               "}\n"
               "var partsBox = box(parts);\n"
               "var screensBox = placed.length > 0 ? box(placed) : partsBox;\n"
               "for (var i = 0; i < placed.length; ++i) {\n"
               "    var s = scaled(placed[i], screensBox);\n"
               "    var best = 0, bestDistance = -1;\n"
               "    for (var j = 0; j < parts.length; ++j) {\n"
               "        var p = scaled(parts[j], partsBox), distance = 0;\n"
               "        for (var k = 0; k < 4; ++k)\n"
               "            distance += Math.abs(p[k] - s[k]);\n"
               "        if (bestDistance < 0 || distance < bestDistance) {\n"
               "            best = j;\n"
               "            bestDistance = distance;\n"
               "        }\n"
               "    }\n"
               "    var d = placed[i].d;\n"
               "    d.wallpaperPlugin = \"org.kde.image\";\n"
               "    d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];\n"
               "    d.writeConfig(\"Image\", parts[best].image);\n"
               "    d.writeConfig(\"FillMode\", %1);\n"
               "}\n")
               .arg(Stretch);
}

bool KdeSetter::wantsFreshName(bool spanned) const
{
    return !handsOutParts(spanned);
}

QStringList KdeSetter::scriptArguments(const QString& script)
{
    // dbus-send takes everything after "string:" as the value, unparsed.
    return {QStringLiteral("--session"),
            QStringLiteral("--print-reply"),
            QStringLiteral("--reply-timeout=4000"),
            QStringLiteral("--dest=org.kde.plasmashell"),
            QStringLiteral("--type=method_call"),
            QStringLiteral("/PlasmaShell"),
            QStringLiteral("org.kde.PlasmaShell.evaluateScript"),
            "string:" + script};
}

bool KdeSetter::runScript(const QString& script, QString* error)
{
    return runCommand(*m_runner, QStringLiteral("dbus-send"), scriptArguments(script), error);
}

// Each screen's desktop shows its own picture whole, so a picture across the
// screens would show whole on every one: each desktop gets the part of the
// canvas that lies on its screen instead, at the screen's own size.
bool KdeSetter::applyPerScreen(const Request& request, QString* error)
{
    const QList<MonitorArea>& monitors = options().monitors;
    OutputParts parts;
    if (!parts.writeBeside(request.file, options().copyFolder, request.picture, monitors, {},
                           error))
        return false;
    const QList<QRect> rects = OutputParts::partRects(monitors);
    QList<ScreenPart> screens;
    for (qsizetype i = 0; i < parts.size(); ++i)
        screens.append({rects[i], QUrl::fromLocalFile(parts.path(i)).toString(QUrl::FullyEncoded)});
    if (!runScript(perScreenScript(screens), error)) {
        parts.discard();
        return false;
    }
    parts.keep();
    return true;
}

bool KdeSetter::apply(const Request& request, QString* error)
{
    if (handsOutParts(request.spanned))
        return applyPerScreen(request, error);
    const QString url = QUrl::fromLocalFile(request.file).toString(QUrl::FullyEncoded);
    const QStringList arguments = scriptArguments(plasmaScript(url, fillMode(request.style)));
    const CommandResult sent = m_runner->run(QStringLiteral("dbus-send"), arguments);
    if (sent.ok())
        return true;
    QString why = commandFailure(QStringLiteral("dbus-send"), arguments, sent);
    if (sent.started)
        return fail(error, why);
    // Without dbus-send, Plasma's own tool sends the same script. It is not
    // the first choice: up to Plasma 5.27 it takes no fill mode (the desktop
    // keeps the one it had) and refuses file names with a quote in them.
    const QStringList tool = {request.file};
    const CommandResult applied =
        m_runner->run(QStringLiteral("plasma-apply-wallpaperimage"), tool);
    if (applied.ok())
        return true;
    why += QStringLiteral("; ") +
           commandFailure(QStringLiteral("plasma-apply-wallpaperimage"), tool, applied);
    return fail(error, why);
}
