// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Makes a BMP file the desktop wallpaper, whatever the desktop: one small
// contract with one backend per desktop behind it, and the chooser that picks
// the backend for the running session. A call can take seconds (other
// programs, the X server), so callers run it on a worker thread; nothing here
// needs an event loop.

#include <QImage>
#include <QList>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>

enum class LayerShellSupport;

class CommandRunner;

enum class WallpaperStyle
{
    Centre = 0,
    Tile = 1,
    Stretch = 2
};

enum class WallpaperBackend
{
    None,
    X11Root,
    Gnome,
    Cinnamon,
    Mate,
    Xfce,
    Kde,
    Lxqt,
    Lxde,
    Sway,
    Cosmic,
    Deepin,
    Portal,
    Swaybg,
    Hyprland
};

// One monitor as the desktop names it (the RandR output name, e.g. "HDMI-1") and
// where it lies on the root window, in pixels.
struct MonitorArea
{
    QString name;
    QRect geometry;
};

struct WallpaperSetterOptions
{
    // Where the copies handed to the desktop are written; empty hands over the
    // caller's file itself.
    QString copyFolder;
    // The monitors, when the caller knows them (QScreen on the GUI thread).
    QList<MonitorArea> monitors;
    // The X display of the root-window backend; empty means $DISPLAY.
    QString display;
};

class WallpaperSetter
{
public:
    explicit WallpaperSetter(WallpaperSetterOptions options);
    virtual ~WallpaperSetter();
    WallpaperSetter(const WallpaperSetter&) = delete;
    WallpaperSetter& operator=(const WallpaperSetter&) = delete;

    // Makes the BMP at `path` the wallpaper: style 0 centre, 1 tile, 2 stretch;
    // `spanned` when the picture covers all monitors together. True when the
    // desktop took it; otherwise `error` says what failed (the command and
    // what it said, or the X error). A style out of range, or a file that is
    // not a complete BMP, is refused before anything is written or run.
    bool setDesktopWallpaper(const QString& path, int style, bool spanned = false,
                             QString* error = nullptr);
    // The same for a bitmap the caller has just written from `picture`: the
    // pixels are taken as they are instead of being read back and decoded.
    bool setDesktopWallpaper(const QString& path, const QImage& picture, int style,
                             bool spanned = false, QString* error = nullptr);

    virtual WallpaperBackend backend() const = 0;

protected:
    struct Request
    {
        QString file;   // absolute path of the file to hand to the desktop
        QImage picture; // its decoded pixels
        WallpaperStyle style;
        bool spanned;
    };

    // `error` is never null here.
    virtual bool apply(const Request& request, QString* error) = 0;
    // Desktops remember the picture by its file name and ignore a name they
    // already show, while the composer writes the same file every time: those
    // get a fresh copy. A backend that takes the pixels themselves, or hands
    // each monitor a part of its own, needs none.
    virtual bool wantsFreshName(bool spanned) const
    {
        Q_UNUSED(spanned);
        return true;
    }

    const WallpaperSetterOptions& options() const { return m_options; }
    // Whether a picture across the screens goes out as each monitor's own
    // part: what backends that take one picture per monitor do with it.
    bool handsOutParts(bool spanned) const { return spanned && m_options.monitors.size() > 1; }

    // Puts `why` in `error` and returns false: the end of every refusal.
    static bool fail(QString* error, const QString& why);

private:
    bool setFrom(const QString& path, const QImage* written, int style, bool spanned,
                 QString* error);

    WallpaperSetterOptions m_options;
};

// "center", "tile" or "stretch", the words command-line setters take; they
// have no spanning mode, so a spanned canvas is stretched on each screen.
QString modeWord(WallpaperStyle style);

struct DecodedBitmap
{
    QImage picture;
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// The picture in `bytes` when they are a complete BMP file; an error for
// anything else (another format, a truncated file, sizes that do not add up).
DecodedBitmap decodeBitmapFile(const QByteArray& bytes);

// Picks the backend for the session described by `environment`:
// PARVELA_WALLPAPER_BACKEND when set, else the first desktop of
// XDG_CURRENT_DESKTOP that has a backend, else sway or Hyprland when their
// sockets are named, else swaybg on a Wayland compositor that `probe` finds
// offering the layer-shell protocol (probeLayerShell when empty), else the
// X11 root window when there is an X display that is the desktop. None when
// nothing fits.
WallpaperBackend chooseWallpaperBackend(
    const QProcessEnvironment& environment,
    const std::function<LayerShellSupport(const QProcessEnvironment&)>& probe = {});

// A setter for `backend` (null for None). Backends that run programs use
// `runner`, or run them for real when it is null.
std::unique_ptr<WallpaperSetter> makeWallpaperSetter(WallpaperBackend backend,
                                                     WallpaperSetterOptions options,
                                                     std::shared_ptr<CommandRunner> runner = {});

// The backend's name as PARVELA_WALLPAPER_BACKEND takes it ("sway", "none").
QString wallpaperBackendName(WallpaperBackend backend);

// What the chooser reads of the session, as its variables stand (no words of
// any language): "XDG_CURRENT_DESKTOP=sway, XDG_SESSION_TYPE=wayland".
QString describeSession(const QProcessEnvironment& environment);

// makeWallpaperSetter(chooseWallpaperBackend(environment), ...).
std::unique_ptr<WallpaperSetter> chooseWallpaperSetter(
    WallpaperSetterOptions options,
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
    std::shared_ptr<CommandRunner> runner = {});
