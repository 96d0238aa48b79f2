// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/wallpaper/composer.h"

#include "core/wallpaper/caption.h"
#include "core/wallpaper/largeimage.h"

#include <QPainter>

#include <cmath>

namespace {

// Dots per metre that make a point 20 units: with the painter scaled to twips,
// fonts given in points come out at their size on screen.
constexpr int TwipsDotsPerMetre = 56693; // 1440 / 0.0254

// For example, 15 twips per pixel gives 1440 / 15 / 0.0254 ≈ 3779.5, which rounds to 3780 dots per
// metre (96 dpi).
int dotsPerMetre(double twipsPerPixel)
{
    return int(std::lround(1440.0 / twipsPerPixel / 0.0254));
}

// This rejects NaN, infinity, zero and negative values. All of them are later used as divisors or
// scale factors.
bool validScale(double t)
{
    return std::isfinite(t) && t > 0;
}

// The result's image stays null; only the failure is set.
ComposeResult failed(const ComposeRequest& request, const QString& why)
{
    ComposeResult r;
    r.failure = Failure::of(FailureCode::WallpaperNotComposed, request.sourceName, why);
    return r;
}

// Draws picture into target (canvas pixels, fractional, possibly overflowing
// the canvas). A picture at most twice the drawn size, as the decoder hands it
// over, goes straight onto the canvas with bilinear filtering; a larger one
// has only its visible part shrunk first, with Qt's area averaging, so that no
// detail is skipped.
void drawFitted(QImage& canvas, const QImage& picture, const QRectF& target)
{
    // toAlignedRect rounds outward, so canvas pixels that are only partly covered still count as
    // visible.
    const QRect visible = target.toAlignedRect().intersected(canvas.rect());
    if (visible.isEmpty() || picture.isNull() || target.width() <= 0 || target.height() <= 0)
        return;
    QPainter p(&canvas);
    // A picture already at its drawn size (the loader resamples to it) goes
    // on pixel for pixel; its place may carry a rounding error of the mapping.
    const QRect rounded = target.toRect();
    // The picture is drawn pixel for pixel only when the target's size matches it and the target's
    // position and size are within 1e-3 of whole pixels.
    if (rounded.size() == picture.size() && std::abs(target.left() - rounded.left()) < 1e-3 &&
        std::abs(target.top() - rounded.top()) < 1e-3 &&
        std::abs(target.width() - rounded.width()) < 1e-3 &&
        std::abs(target.height() - rounded.height()) < 1e-3) {
        p.drawImage(rounded.topLeft(), picture);
        return;
    }
    // This is the number of picture pixels per drawn pixel. For example, a 4000-pixel-wide picture
    // in a 1000-wide target gives sx = 4, which takes the area-averaging path below.
    const double sx = picture.width() / target.width();
    const double sy = picture.height() / target.height();
    if (sx <= 2.0 && sy <= 2.0) {
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.drawImage(target, picture);
        return;
    }
    // This maps the visible canvas rectangle back into picture coordinates, so only the part that
    // will be seen is shrunk.
    const QRectF wanted((visible.x() - target.x()) * sx, (visible.y() - target.y()) * sy,
                        visible.width() * sx, visible.height() * sy);
    const QRect source = wanted.toAlignedRect().intersected(picture.rect());
    if (source.isEmpty())
        return;
    // Each edge of the source rectangle, once rounded outward, is mapped back to the canvas and
    // rounded separately. The width is then right minus left, with no gaps between neighbours.
    const int left = int(std::lround(target.x() + source.x() / sx));
    const int top = int(std::lround(target.y() + source.y() / sy));
    const int right = int(std::lround(target.x() + (source.x() + source.width()) / sx));
    const int bottom = int(std::lround(target.y() + (source.y() + source.height()) / sy));
    if (right <= left || bottom <= top)
        return;

    // A view on the source rows, not a copy of them.
    QImage part;
    // The view only works for depths of whole bytes, where a pixel column maps to a byte offset.
    // For other depths, the region is copied.
    if (picture.depth() >= 8 && picture.depth() % 8 == 0) {
        part = QImage(picture.constScanLine(source.y()) + source.x() * (picture.depth() / 8),
                      source.width(), source.height(), picture.bytesPerLine(), picture.format());
        // A view over indexed pixels has no palette of its own, so the picture's colour table is
        // attached to it.
        if (picture.format() == QImage::Format_Indexed8)
            part.setColorTable(picture.colorTable());
    } else {
        part = picture.copy(source);
    }
    // Shrinking with SmoothTransformation averages whole areas of the source instead of sampling
    // points.
    p.drawImage(QPoint(left, top), part.scaled(right - left, bottom - top, Qt::IgnoreAspectRatio,
                                               Qt::SmoothTransformation));
}

// Where the decoded picture goes when the whole picture fills `whole`: the
// part it holds of the full-size picture, mapped into that rectangle.
QRectF regionTarget(const QRectF& whole, QSize natural, const QRect& region)
{
    // An empty region, or one that covers the full natural size, means the decoded picture is the
    // whole picture.
    if (region.isEmpty() || region == QRect(QPoint(0, 0), natural))
        return whole;
    // For example, a 1920-wide whole rectangle for a natural width of 4000 gives kx = 0.48. A
    // region starting at x 1000 then starts 480 pixels into whole.
    const double kx = whole.width() / natural.width();
    const double ky = whole.height() / natural.height();
    return QRectF(whole.x() + region.x() * kx, whole.y() + region.y() * ky, region.width() * kx,
                  region.height() * ky);
}

// Texts and calendars, drawn in twips; the canvas reports its real resolution
// again afterwards (it goes into the saved bitmap).
void drawOverlays(QImage& canvas, const ComposeRequest& r, const QString& credit, bool texts,
                  bool calendars)
{
    // The canvas size in twips. For example, 1920 pixels at 15 twips per pixel gives 28800.
    const QSizeF twips(canvas.width() * r.twipsPerPixelX, canvas.height() * r.twipsPerPixelY);
    if (texts || (calendars && r.calendar)) {
        // The resolution is set before the painter opens on the canvas, so fonts given in points
        // come out at 20 units per point.
        canvas.setDotsPerMeterX(TwipsDotsPerMetre);
        canvas.setDotsPerMeterY(TwipsDotsPerMetre);
        QPainter p(&canvas);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        p.scale(1.0 / r.twipsPerPixelX, 1.0 / r.twipsPerPixelY);
        if (texts)
            drawCaptions(p, twips, r.sourceName + u' ', credit, r.saveName, r.captionPosition);
        if (calendars && r.calendar) {
            QRect area = canvas.rect();
            // Only the screen canvas limits the calendars to calendarArea, and only when the two
            // overlap; otherwise they use the whole canvas.
            if (r.canvas == CanvasKind::Screen && area.intersects(r.calendarArea))
                area = area.intersected(r.calendarArea);
            p.save();
            r.calendar(p,
                       QRectF(area.x() * r.twipsPerPixelX, area.y() * r.twipsPerPixelY,
                              area.width() * r.twipsPerPixelX, area.height() * r.twipsPerPixelY));
            p.restore();
        }
    }
    // The real resolution is set even when nothing was drawn, so the saved image always carries
    // it.
    canvas.setDotsPerMeterX(dotsPerMetre(r.twipsPerPixelX));
    canvas.setDotsPerMeterY(dotsPerMetre(r.twipsPerPixelY));
}

std::optional<QString> checkRequest(const ComposeRequest& r)
{
    if (r.picture.isNull())
        return QStringLiteral("no picture to compose");
    if (!validScale(r.twipsPerPixelX) || !validScale(r.twipsPerPixelY))
        return QStringLiteral("invalid twips per pixel");
    // An empty naturalSize falls back to the decoded picture's own size.
    const QSize natural = r.naturalSize.isEmpty() ? r.picture.size() : r.naturalSize;
    if (natural.isEmpty())
        return QStringLiteral("the picture has no size");
    return std::nullopt;
}

} // namespace

QRectF fitRect(QSizeF picture, QSizeF canvas)
{
    const float w = float(picture.width());
    const float h = float(picture.height());
    const float W = float(canvas.width());
    const float H = float(canvas.height());
    float drawnW = 0;
    float drawnH = 0;
    // A landscape picture spans the width; a square or portrait one spans the height. For example,
    // 4000x3000 on a 28800x16200 canvas gives 28800x21600 with top = 8100 - 10800 = -2700, which
    // overflows above and below.
    if (w > h) {
        drawnW = W;
        drawnH = W / (w / h);
    } else {
        drawnH = H;
        drawnW = H / (h / w);
    }
    return QRectF(W / 2 - drawnW / 2, H / 2 - drawnH / 2, drawnW, drawnH);
}

QRect drawnPixels(QSize picture, QSize canvasPixels, double twipsPerPixelX, double twipsPerPixelY)
{
    const QRectF drawn = fitRect(
        QSizeF(picture.width() * twipsPerPixelX, picture.height() * twipsPerPixelY),
        QSizeF(canvasPixels.width() * twipsPerPixelX, canvasPixels.height() * twipsPerPixelY));
    // Each edge is rounded to whole pixels separately, so the width and height are differences of
    // rounded edges.
    const int left = int(std::lround(drawn.left() / twipsPerPixelX));
    const int top = int(std::lround(drawn.top() / twipsPerPixelY));
    const int right = int(std::lround((drawn.left() + drawn.width()) / twipsPerPixelX));
    const int bottom = int(std::lround((drawn.top() + drawn.height()) / twipsPerPixelY));
    return QRect(left, top, right - left, bottom - top);
}

QString makerNotice()
{
    return QStringLiteral("\u00A9 Progetto Parvela");
}

std::optional<QString> creditText(const QString& sourceName, bool screenSaverRun, CanvasKind canvas)
{
    if (canvas == CanvasKind::Picture) {
        // Sic: no space before the dash in the screen-saver form of this line.
        return (screenSaverRun ? QStringLiteral("Parvela ScreenSaver- ")
                               : QStringLiteral("Parvela - ")) +
               makerNotice() + u' ';
    }
    const std::optional<QString> title = bracketedName(sourceName);
    // A name that bracketedName cannot shorten gives no credit, and composeOnScreenCanvas then
    // fails.
    if (!title)
        return std::nullopt;
    return *title +
           (screenSaverRun ? QStringLiteral(" Parvela ScreenSaver - ")
                           : QStringLiteral(" Parvela - ")) +
           makerNotice() + u' ';
}

ComposeResult composeOnScreenCanvas(ComposeRequest r)
{
    if (const auto bad = checkRequest(r))
        return failed(r, *bad);
    if (r.canvasPixels.isEmpty())
        return failed(r, QStringLiteral("the screen has no size"));
    const std::optional<QString> credit =
        creditText(r.sourceName, r.screenSaverRun, CanvasKind::Screen);
    if (!credit)
        return failed(r, QStringLiteral("no title can be made from its name"));

    QImage canvas = allocateLargeImage(r.canvasPixels, QImage::Format_RGB32);
    if (canvas.isNull())
        return failed(r, QStringLiteral("no memory for a %1 x %2 canvas")
                             .arg(r.canvasPixels.width())
                             .arg(r.canvasPixels.height()));
    // The fill leaves any band that the fitted picture does not cover black.
    canvas.fill(Qt::black);

    const QSize natural = r.naturalSize.isEmpty() ? r.picture.size() : r.naturalSize;
    const QRectF whole(drawnPixels(natural, canvas.size(), r.twipsPerPixelX, r.twipsPerPixelY));
    drawFitted(canvas, r.picture, regionTarget(whole, natural, r.pictureRegion));
    // The decoded picture is released before the overlays are drawn, which lowers the peak memory.
    r.picture = QImage(); // the decoded picture is not needed any more

    // Captions are drawn unless the layout is tile; calendars are always drawn.
    drawOverlays(canvas, r, *credit, r.layoutIndex != LayoutTile, true);
    return ComposeResult{std::move(canvas), Failure()};
}

ComposeResult composeOnPictureCanvas(ComposeRequest r)
{
    if (const auto bad = checkRequest(r))
        return failed(r, *bad);
    // The dereference relies on the Picture branch of creditText always returning a value.
    const QString credit = *creditText(r.sourceName, r.screenSaverRun, CanvasKind::Picture);

    const QSize natural = r.naturalSize.isEmpty() ? r.picture.size() : r.naturalSize;
    QImage canvas;
    const bool whole = r.pictureRegion.isEmpty() || r.pictureRegion == QRect(QPoint(0, 0), natural);
    // A whole, full-size, opaque picture becomes the canvas itself and is converted in place, with
    // no second allocation.
    if (whole && r.picture.size() == natural && !r.picture.hasAlphaChannel()) {
        canvas = std::move(r.picture);
        canvas.convertTo(QImage::Format_RGB32);
    } else {
        canvas = allocateLargeImage(natural, QImage::Format_RGB32);
        if (canvas.isNull())
            return failed(r, QStringLiteral("no memory for a %1 x %2 canvas")
                                 .arg(natural.width())
                                 .arg(natural.height()));
        canvas.fill(Qt::black);
        drawFitted(canvas, r.picture,
                   regionTarget(QRectF(canvas.rect()), natural, r.pictureRegion));
        r.picture = QImage();
    }
    // This catches a canvas that came out null on the path that reuses the picture.
    if (canvas.isNull())
        return failed(r, QStringLiteral("no memory for the canvas"));

    const bool tile = r.layoutIndex == LayoutTile;
    // For tile, neither captions nor calendars are drawn; for any other layout, both are.
    drawOverlays(canvas, r, credit, !tile, !tile);
    return ComposeResult{std::move(canvas), Failure()};
}

ComposeResult composeWallpaper(ComposeRequest request)
{
    // Every kind other than Picture goes to the screen canvas.
    return request.canvas == CanvasKind::Picture ? composeOnPictureCanvas(std::move(request))
                                                 : composeOnScreenCanvas(std::move(request));
}
