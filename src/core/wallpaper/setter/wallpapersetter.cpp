// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/wallpaper/setter/wallpapersetter.h"

#include "core/logging.h"
#include "core/wallpaper/setter/commandrunner.h"
#include "core/wallpaper/setter/cosmicsetter.h"
#include "core/wallpaper/setter/deepinsetter.h"
#include "core/wallpaper/setter/freshcopy.h"
#include "core/wallpaper/setter/gsettingssetter.h"
#include "core/wallpaper/setter/hyprlandsetter.h"
#include "core/wallpaper/setter/kdesetter.h"
#include "core/wallpaper/setter/lxqtsetter.h"
#include "core/wallpaper/setter/portalsetter.h"
#include "core/wallpaper/setter/swaybgsetter.h"
#include "core/wallpaper/setter/swaysetter.h"
#include "core/wallpaper/setter/waylandprobe.h"
#include "core/wallpaper/setter/x11root.h"
#include "core/wallpaper/setter/xfcesetter.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <optional>

namespace {

// The composer's canvas spans every monitor; nothing real comes near this.
constexpr int kMaxImageMegabytes = 2048;
constexpr qint64 kMaxFileBytes = qint64(1) << 30;

const std::pair<const char*, WallpaperBackend> kBackendNames[] = {
    {"x11", WallpaperBackend::X11Root},       {"gnome", WallpaperBackend::Gnome},
    {"cinnamon", WallpaperBackend::Cinnamon}, {"mate", WallpaperBackend::Mate},
    {"xfce", WallpaperBackend::Xfce},         {"kde", WallpaperBackend::Kde},
    {"lxqt", WallpaperBackend::Lxqt},         {"lxde", WallpaperBackend::Lxde},
    {"sway", WallpaperBackend::Sway},         {"none", WallpaperBackend::None},
    {"cosmic", WallpaperBackend::Cosmic},     {"deepin", WallpaperBackend::Deepin},
    {"portal", WallpaperBackend::Portal},     {"swaybg", WallpaperBackend::Swaybg},
    {"hyprland", WallpaperBackend::Hyprland},
};

std::optional<WallpaperBackend> backendNamed(const QString& name)
{
    for (const auto& [key, backend] : kBackendNames) {
        if (name.compare(QLatin1String(key), Qt::CaseInsensitive) == 0)
            return backend;
    }
    return std::nullopt;
}

std::optional<WallpaperBackend> backendOfDesktop(const QString& desktop)
{
    static const std::pair<const char*, WallpaperBackend> desktops[] = {
        {"gnome", WallpaperBackend::Gnome},
        {"gnome-classic", WallpaperBackend::Gnome},
        {"gnome-flashback", WallpaperBackend::Gnome},
        {"budgie", WallpaperBackend::Gnome},
        {"budgie-desktop", WallpaperBackend::Gnome},
        {"unity", WallpaperBackend::Gnome},
        {"x-cinnamon", WallpaperBackend::Cinnamon},
        {"cinnamon", WallpaperBackend::Cinnamon},
        {"mate", WallpaperBackend::Mate},
        {"xfce", WallpaperBackend::Xfce},
        {"kde", WallpaperBackend::Kde},
        {"lxqt", WallpaperBackend::Lxqt},
        {"lxde", WallpaperBackend::Lxde},
        {"sway", WallpaperBackend::Sway},
        {"cosmic", WallpaperBackend::Cosmic},
        {"deepin", WallpaperBackend::Deepin},
        {"dde", WallpaperBackend::Deepin},
        // Wayland compositors without a wallpaper setting of their own, by
        // the names their sessions give.
        {"river", WallpaperBackend::Swaybg},
        {"labwc", WallpaperBackend::Swaybg},
        {"wayfire", WallpaperBackend::Swaybg},
        {"niri", WallpaperBackend::Swaybg},
        {"wlroots", WallpaperBackend::Swaybg},
        {"hyprland", WallpaperBackend::Hyprland},
    };
    for (const auto& [key, backend] : desktops) {
        if (desktop.compare(QLatin1String(key), Qt::CaseInsensitive) == 0)
            return backend;
    }
    return std::nullopt;
}

// Wayland when the session says so; when it does not say, a Wayland display
// that is there (an X display beside it is then Xwayland's).
bool isWaylandSession(const QProcessEnvironment& environment)
{
    const QString session = environment.value(QStringLiteral("XDG_SESSION_TYPE")).trimmed();
    if (session.compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0)
        return true;
    if (session.compare(QLatin1String("x11"), Qt::CaseInsensitive) == 0)
        return false;
    return !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
}

} // namespace

WallpaperSetter::WallpaperSetter(WallpaperSetterOptions options) : m_options(std::move(options)) {}

WallpaperSetter::~WallpaperSetter() = default;

bool WallpaperSetter::fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

bool WallpaperSetter::setDesktopWallpaper(const QString& path, int style, bool spanned,
                                          QString* error)
{
    return setFrom(path, nullptr, style, spanned, error);
}

bool WallpaperSetter::setDesktopWallpaper(const QString& path, const QImage& picture, int style,
                                          bool spanned, QString* error)
{
    if (picture.isNull())
        return fail(error, QStringLiteral("no picture was made for %1").arg(path));
    return setFrom(path, &picture, style, spanned, error);
}

bool WallpaperSetter::setFrom(const QString& path, const QImage* written, int style, bool spanned,
                              QString* error)
{
    if (style < int(WallpaperStyle::Centre) || style > int(WallpaperStyle::Stretch))
        return fail(error, QStringLiteral("wallpaper style %1 is not 0, 1 or 2").arg(style));
    const bool wantsCopy = wantsFreshName(spanned) && !m_options.copyFolder.isEmpty();
    // Read once: the checked bytes are the ones the desktop gets, even if the
    // file changes meanwhile. Pixels the caller has just written need neither
    // the check nor the decode; their bytes are read only for a fresh copy.
    QByteArray bytes;
    if (!written || wantsCopy) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return fail(error, QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
        if (file.size() > kMaxFileBytes)
            return fail(error, QStringLiteral("%1 is too large for a wallpaper").arg(path));
        bytes = file.readAll();
    }
    QImage picture;
    if (written) {
        picture = *written;
    } else {
        DecodedBitmap bitmap = decodeBitmapFile(bytes);
        if (!bitmap.ok())
            return fail(error, QStringLiteral("%1 is not a bitmap: %2").arg(path, bitmap.error));
        picture = std::move(bitmap.picture);
    }
    Request request{QFileInfo(path).absoluteFilePath(), std::move(picture), WallpaperStyle(style),
                    spanned};

    QString why;
    std::optional<FreshCopy> copy;
    if (wantsCopy) {
        copy.emplace(m_options.copyFolder, QFileInfo(path).fileName());
        if (!copy->write(bytes, &why))
            return fail(error, why);
        request.file = copy->path();
    }
    const bool ok = apply(request, &why);
    if (copy)
        ok ? copy->keep() : copy->discard();
    if (!ok && why.isEmpty())
        why = QStringLiteral("the desktop did not take %1").arg(request.file);
    return ok || fail(error, why);
}

DecodedBitmap decodeBitmapFile(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // Only a bitmap will do: the desktop is told it gets one. Qt's reader also
    // refuses a file shorter than its headers promise.
    QImageReader reader(&buffer, "bmp");
    reader.setAutoDetectImageFormat(false);
    reader.setAllocationLimit(kMaxImageMegabytes);
    DecodedBitmap out;
    out.picture = reader.read();
    if (out.picture.isNull()) {
        out.error = reader.errorString();
        if (out.error.isEmpty())
            out.error = QStringLiteral("not a complete bitmap");
    }
    return out;
}

WallpaperBackend
chooseWallpaperBackend(const QProcessEnvironment& environment,
                       const std::function<LayerShellSupport(const QProcessEnvironment&)>& probe)
{
    const QString forced = environment.value(QStringLiteral("PARVELA_WALLPAPER_BACKEND")).trimmed();
    if (!forced.isEmpty()) {
        if (const auto backend = backendNamed(forced))
            return *backend;
        qCWarning(lcWallpaper) << "no wallpaper backend is called" << forced;
        return WallpaperBackend::None;
    }
    const QStringList desktops =
        environment.value(QStringLiteral("XDG_CURRENT_DESKTOP")).split(u':', Qt::SkipEmptyParts);
    for (const QString& desktop : desktops) {
        if (const auto backend = backendOfDesktop(desktop.trimmed()))
            return *backend;
    }
    // A desktop we do not know: only what answers without guessing its method.
    if (!environment.value(QStringLiteral("SWAYSOCK")).isEmpty())
        return WallpaperBackend::Sway;
    if (!environment.value(QStringLiteral("HYPRLAND_INSTANCE_SIGNATURE")).isEmpty())
        return WallpaperBackend::Hyprland;
    // Under Wayland the X display is Xwayland, whose root window nobody sees.
    // What the compositor offers says whether a background program of ours
    // can draw; the desktop portal is the last way.
    if (isWaylandSession(environment)) {
        const LayerShellSupport layerShell =
            probe ? probe(environment) : probeLayerShell(environment);
        return layerShell == LayerShellSupport::Offered ? WallpaperBackend::Swaybg
                                                        : WallpaperBackend::Portal;
    }
    if (!environment.value(QStringLiteral("DISPLAY")).isEmpty())
        return WallpaperBackend::X11Root;
    return WallpaperBackend::None;
}

std::unique_ptr<WallpaperSetter> makeWallpaperSetter(WallpaperBackend backend,
                                                     WallpaperSetterOptions options,
                                                     std::shared_ptr<CommandRunner> runner)
{
    if (!runner)
        runner = std::make_shared<ProcessRunner>();
    switch (backend) {
    case WallpaperBackend::None:
        return nullptr;
    case WallpaperBackend::X11Root:
        return std::make_unique<X11RootSetter>(std::move(options));
    case WallpaperBackend::Gnome:
        return std::make_unique<GsettingsSetter>(GsettingsSetter::Desktop::Gnome,
                                                 std::move(options), std::move(runner));
    case WallpaperBackend::Cinnamon:
        return std::make_unique<GsettingsSetter>(GsettingsSetter::Desktop::Cinnamon,
                                                 std::move(options), std::move(runner));
    case WallpaperBackend::Mate:
        return std::make_unique<GsettingsSetter>(GsettingsSetter::Desktop::Mate, std::move(options),
                                                 std::move(runner));
    case WallpaperBackend::Xfce:
        return std::make_unique<XfceSetter>(std::move(options), std::move(runner));
    case WallpaperBackend::Kde:
        return std::make_unique<KdeSetter>(std::move(options), std::move(runner));
    case WallpaperBackend::Lxqt:
        return std::make_unique<LxqtSetter>(LxqtSetter::Desktop::Lxqt, std::move(options),
                                            std::move(runner));
    case WallpaperBackend::Lxde:
        return std::make_unique<LxqtSetter>(LxqtSetter::Desktop::Lxde, std::move(options),
                                            std::move(runner));
    case WallpaperBackend::Sway:
        return std::make_unique<SwaySetter>(std::move(options), std::move(runner));
    case WallpaperBackend::Cosmic:
        return std::make_unique<CosmicSetter>(std::move(options));
    case WallpaperBackend::Deepin:
        return std::make_unique<DeepinSetter>(std::move(options), std::move(runner));
    case WallpaperBackend::Portal:
        return std::make_unique<PortalSetter>(std::move(options));
    case WallpaperBackend::Swaybg:
        return std::make_unique<SwaybgSetter>(std::move(options));
    case WallpaperBackend::Hyprland:
        return std::make_unique<HyprlandSetter>(std::move(options), std::move(runner));
    }
    return nullptr;
}

std::unique_ptr<WallpaperSetter> chooseWallpaperSetter(WallpaperSetterOptions options,
                                                       const QProcessEnvironment& environment,
                                                       std::shared_ptr<CommandRunner> runner)
{
    return makeWallpaperSetter(chooseWallpaperBackend(environment), std::move(options),
                               std::move(runner));
}

QString wallpaperBackendName(WallpaperBackend backend)
{
    for (const auto& [key, named] : kBackendNames) {
        if (named == backend)
            return QLatin1String(key);
    }
    return QStringLiteral("none");
}

QString describeSession(const QProcessEnvironment& environment)
{
    QStringList parts;
    // The forced choice first: it overrides everything after it.
    for (const char* name :
         {"PARVELA_WALLPAPER_BACKEND", "XDG_CURRENT_DESKTOP", "XDG_SESSION_TYPE"}) {
        const QString key = QLatin1String(name);
        const QString value = environment.value(key);
        if (!value.isEmpty() || key != QLatin1String("PARVELA_WALLPAPER_BACKEND"))
            parts.append(key + u'=' + value.left(80));
    }
    // Where the chooser had to look further than the desktop's name.
    for (const char* name : {"SWAYSOCK", "WAYLAND_DISPLAY", "DISPLAY"}) {
        if (environment.contains(QLatin1String(name)))
            parts.append(QLatin1String(name) + QStringLiteral(" set"));
    }
    return parts.join(QStringLiteral(", "));
}

QString modeWord(WallpaperStyle style)
{
    switch (style) {
    case WallpaperStyle::Centre:
        return QStringLiteral("center");
    case WallpaperStyle::Tile:
        return QStringLiteral("tile");
    case WallpaperStyle::Stretch:
        break;
    }
    return QStringLiteral("stretch");
}
