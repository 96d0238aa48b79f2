// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The wallpaper composer: draws a decoded picture onto the screen canvas
// (fitted by its longer side) or onto its own canvas, writes the name and
// credit texts and lets the calendars draw, and hands back the canvas. Pure
// QImage work: safe on a worker thread while the QGuiApplication lives.

#include "core/util/failure.h"

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

class QPainter;

// layoutIndex: 0 centre, 1 tile, 2 fit, 3 zoom.
inline constexpr int LayoutTile = 1;
inline constexpr int LayoutZoom = 3;

enum class CanvasKind
{
    Screen, // composeOnScreenCanvas: the primary screen or the whole virtual screen
    Picture // composeOnPictureCanvas: the picture's own size (internet source, layouts 0-2)
};

struct ComposeRequest
{
    // As decoded; may be smaller than naturalSize. Move it in: the composer lets
    // go of it as soon as it is drawn, which keeps the peak memory down.
    QImage picture;
    QSize naturalSize; // the picture's full size in pixels (empty: picture's size)
    // The part of the full-size picture that picture holds (empty: all of it),
    // as the loader reports it when the canvas crops the picture.
    QRect pictureRegion;
    QSize canvasPixels; // screen canvas: primary screen or virtual screen
    double twipsPerPixelX = 15.0;
    double twipsPerPixelY = 15.0;
    int layoutIndex = 3;
    bool saveName = false; // m_fileNameCheck
    // m_fileNameCheck's tag: "0" to "3" pick a corner, anything else draws at (0, 0).
    QString captionPosition = QStringLiteral("3");
    bool screenSaverRun = false;
    QString sourceName; // full path or web address
    // drawCalendarMonth for every month to draw; empty when m_calendarCheck is off. Called
    // with the painter scaled to twips (one unit is one twip, and a font given
    // in points comes out at its size on screen) and the calendar's area in twips.
    std::function<void(QPainter&, QRectF areaTwips)> calendar;
    // Where on the screen canvas the calendars go, in canvas pixels: the primary
    // monitor's work area (calendarArea). Empty: the whole canvas, as on a
    // picture's own canvas, which has no monitors.
    QRect calendarArea;
    CanvasKind canvas = CanvasKind::Screen;
};

struct ComposeResult
{
    QImage image; // Format_RGB32, dots per metre from the twips per pixel
    // WallpaperNotComposed, with the picture's name, when the change must be
    // abandoned.
    Failure failure;
    bool ok() const { return !failure.failed(); }
};

// The longer-side fit rule, in single precision: a landscape picture spans the
// canvas width, a portrait or square one the canvas height; centred. Units are
// whatever both sizes are given in (twips in the composer).
QRectF fitRect(QSizeF picture, QSizeF canvas);

// Where the screen canvas draws a picture of that size, in whole canvas
// pixels (may overflow the canvas): the fit rule in twips, rounded as the
// picture control did.
QRect drawnPixels(QSize picture, QSize canvasPixels, double twipsPerPixelX = 15.0,
                  double twipsPerPixelY = 15.0);

// The maker's short notice at the end of every credit line.
QString makerNotice();

// The credit line: for the screen canvas "[title] Parvela - " + notice + " "
// (the title by bracketedName; nothing when that fails), for the picture canvas
// "Parvela - " + notice + " "; the ScreenSaver variants when asked.
std::optional<QString> creditText(const QString& sourceName, bool screenSaverRun,
                                  CanvasKind canvas);

// Screen canvas: black, the picture fitted, texts unless tile, calendars always.
ComposeResult composeOnScreenCanvas(ComposeRequest request);
// Picture canvas: the picture at its own size, texts and calendars unless tile.
ComposeResult composeOnPictureCanvas(ComposeRequest request);
// The one the request's canvas names.
ComposeResult composeWallpaper(ComposeRequest request);
