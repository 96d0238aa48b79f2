// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/wallpaper/bmpwriter.h"
#include "core/wallpaper/composer.h"
#include "core/wallpaper/monitors.h"
#include "core/wallpaper/pictureloader.h"

#include "support/testfiles.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <gtest/gtest.h>

#include <thread>

namespace {

// Picture colour for every test picture, far from black, so isBlack and paintedRect can tell
// picture pixels from the canvas background.
const QColor Picture(200, 40, 40);

// Format_RGB32 stores each pixel with full alpha, so pixel() matches QColor::rgb() exactly when
// scaling a solid fill leaves the colour unchanged.
QImage solid(QSize size, QColor colour = Picture)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

// The source name has a long enough base name to give a title, so composing succeeds unless a test
// overrides it.
ComposeRequest request(const QImage& picture, QSize canvas, int layout = LayoutTile)
{
    ComposeRequest r;
    r.picture = picture;
    r.canvasPixels = canvas;
    r.layoutIndex = layout;
    r.sourceName = QStringLiteral("/home/anna/foto/mare.jpg");
    return r;
}

// Alpha is ignored, so opaque RGB32 pixels of zero colour count as black.
bool isBlack(QRgb c)
{
    return qRed(c) == 0 && qGreen(c) == 0 && qBlue(c) == 0;
}

// The rectangle of canvas pixels that are not black.
QRect paintedRect(const QImage& img)
{
    // A default QRect is null, and uniting a null rect with another gives the other, so the first
    // non-black pixel starts the rectangle; an all-black image returns a null rect.
    QRect r;
    for (int y = 0; y < img.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            if (!isBlack(line[x]))
                r |= QRect(x, y, 1, 1);
        }
    }
    return r;
}

// Compares a's area only, so b must be at least as large; both must share one format for QRgb
// values to match.
int differingPixels(const QImage& a, const QImage& b)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    }
    return n;
}

} // namespace

// The picture's longer side fills the matching side of the screen, and the other side may overflow
// or leave bands: 1600 x 1200 scales by 1920/1600 = 1.2 to 1920 x 1440, so y = (1080 - 1440) / 2 =
// -180; 1000 x 1500 scales by 1080/1500 = 0.72 to 720 x 1080, so x = (1920 - 720) / 2 = 600.
TEST(Composer, LongerSideFitsTheScreen)
{
    // The drawn rectangle on a 1920 x 1080 screen at 15 twips a pixel; in tile
    // layout, so no text covers the edges.
    const struct
    {
        QSize picture;
        QRect drawn; // in pixels; may overflow the canvas
    } cases[] = {
        {{1600, 1200}, {0, -180, 1920, 1440}}, // 180 pixels cut at top and bottom
        {{3000, 1000}, {0, 220, 1920, 640}},   // black bands of 220
        {{1000, 1500}, {600, 0, 720, 1080}},   // black bands of 600 at the sides
        {{1200, 1200}, {420, 0, 1080, 1080}},  // square: fitted to the height
        {{400, 300}, {0, -180, 1920, 1440}},   // small pictures are enlarged alike
    };
    for (const auto& c : cases) {
        // fitRect works in twips; both sizes are multiplied by 15 and the result divided back, so
        // it must give exact pixel rectangles at 15 twips a pixel.
        const QRectF twips = fitRect(QSizeF(c.picture) * 15, QSizeF(1920, 1080) * 15);
        EXPECT_EQ(QRectF(twips.x() / 15, twips.y() / 15, twips.width() / 15, twips.height() / 15),
                  QRectF(c.drawn))
            << c.picture.width() << "x" << c.picture.height();

        const ComposeResult out =
            composeOnScreenCanvas(request(solid(c.picture), QSize(1920, 1080)));
        ASSERT_TRUE(out.ok()) << out.failure.logText().toStdString();
        ASSERT_EQ(out.image.size(), QSize(1920, 1080));
        // Only the part of the drawn rectangle inside the canvas is painted; everything outside it
        // must stay black.
        EXPECT_EQ(paintedRect(out.image), c.drawn.intersected(QRect(0, 0, 1920, 1080)))
            << c.picture.width() << "x" << c.picture.height();
        // The centre of the visible part always lies on the picture, so it checks that scaling a
        // solid picture keeps its colour.
        const QPoint middle = c.drawn.intersected(out.image.rect()).center();
        EXPECT_EQ(out.image.pixel(middle), Picture.rgb());
    }
}

TEST(Composer, DualScreenCanvasCoversTheVirtualScreen)
{
    // Builds a screen whose work area equals its whole geometry, so no panel bar shifts the
    // layout.
    auto screen = [](QRect geometry, bool primary) {
        ScreenFigures f;
        f.geometry = f.availableGeometry = geometry;
        f.primary = primary;
        return f;
    };
    const DesktopMonitors twoScreens(
        {screen(QRect(0, 0, 1280, 1024), true), screen(QRect(1280, 0, 1280, 1024), false)});
    // Two 1280 x 1024 screens side by side give a 2560 x 1024 virtual screen, the size checked
    // after the round trip through BMP.
    const QSize desktop(twoScreens.virtualScreenWidth(), twoScreens.virtualScreenHeight());
    ComposeResult out = composeOnScreenCanvas(request(solid({1600, 1200}), desktop, 3));
    ASSERT_TRUE(out.ok()) << out.failure.logText().toStdString();

    TempFolder dir;
    const QString path = dir.filePath(QStringLiteral("FromNET.bmp"));
    Failure failure;
    // Reading the file back checks the BMP header rather than the image in memory: its size and
    // its resolution.
    ASSERT_TRUE(saveBmp24(out.image, path, &failure)) << failure.logText().toStdString();
    QImageReader back(path);
    EXPECT_EQ(back.size(), QSize(2560, 1024));
    // 3780 dots per metre is 96 dots per inch times 39.37 inches per metre, rounded.
    EXPECT_EQ(back.read().dotsPerMeterX(), 3780); // 96 dots per inch
}

TEST(Composer, CreditText)
{
    // The notice is appended to every credit below, so it must be present and short.
    const QString notice = makerNotice();
    EXPECT_FALSE(notice.isEmpty());
    EXPECT_LE(notice.size(), 30);
    const struct
    {
        QString source;
        bool screenSaver;
        CanvasKind canvas;
        std::optional<QString> credit;
    } cases[] = {
        {"/home/anna/foto/mare.jpg", false, CanvasKind::Screen, "[mare] Parvela - " + notice + " "},
        {"C:\\foto\\mare.jpg", false, CanvasKind::Screen, "[mare] Parvela - " + notice + " "},
        {"http://x.it/a/b/lago.jpeg", true, CanvasKind::Screen,
         "[lago.] Parvela ScreenSaver - " + notice + " "},
        {"mare.jpg", false, CanvasKind::Screen, "[] Parvela - " + notice + " "},
        {"/foto/b.j", false, CanvasKind::Screen, std::nullopt}, // too short for a title
        {"http://x.it/lago.jpg", false, CanvasKind::Picture, "Parvela - " + notice + " "},
        {"http://x.it/lago.jpg", true, CanvasKind::Picture, "Parvela ScreenSaver- " + notice + " "},
        {"/foto/b.j", false, CanvasKind::Picture, "Parvela - " + notice + " "},
    };
    // Comparing optionals: an expected nullopt means creditText returns no credit, which happens
    // for a screen-canvas source whose name is too short for a title.
    for (const auto& c : cases)
        EXPECT_EQ(creditText(c.source, c.screenSaver, c.canvas), c.credit)
            << c.source.toStdString();
}

TEST(Composer, ANameTooShortForATitleAbandonsTheChange)
{
    // Every layout index from 0 to 3 must refuse the change.
    for (const int layout : {0, 1, 2, 3}) {
        ComposeRequest r = request(solid({64, 48}), QSize(320, 200), layout);
        r.sourceName = QStringLiteral("/foto/b.j");
        const ComposeResult out = composeOnScreenCanvas(std::move(r));
        EXPECT_FALSE(out.ok()) << layout;
        EXPECT_TRUE(out.image.isNull());
        // The failure text names the source, so the log tells which file was abandoned.
        EXPECT_TRUE(out.failure.logText().contains(QStringLiteral("b.j")))
            << out.failure.logText().toStdString();
    }
}

TEST(Composer, BadRequestsAreErrorsNotCrashes)
{
    const struct
    {
        const char* what;
        ComposeRequest r;
    } cases[] = {
        {"no picture", request(QImage(), {320, 200})},
        {"no screen size", request(solid({64, 48}), {})},
        {"no twips",
         [] {
             ComposeRequest r = request(solid({64, 48}), {320, 200});
             // A zero twips-per-pixel scale must come back as a failure with a log text rather
             // than be used.
             r.twipsPerPixelX = 0;
             return r;
         }()},
    };
    for (const auto& c : cases) {
        const ComposeResult out = composeWallpaper(c.r);
        EXPECT_FALSE(out.ok()) << c.what;
        EXPECT_FALSE(out.failure.logText().isEmpty()) << c.what;
    }
}

// Layout 1 draws no texts on either canvas; calendars are drawn on the screen canvas in every
// layout shown, but not on the picture canvas in layout 1.
TEST(Composer, TextsAndCalendarsByLayoutAndCanvas)
{
    const QColor grey(128, 128, 128);
    const struct
    {
        CanvasKind canvas;
        int layout;
        bool texts;
        bool calendars;
    } cases[] = {
        {CanvasKind::Screen, 0, true, true},    {CanvasKind::Screen, 1, false, true},
        {CanvasKind::Screen, 3, true, true},    {CanvasKind::Picture, 0, true, true},
        {CanvasKind::Picture, 1, false, false}, {CanvasKind::Picture, 2, true, true},
    };
    for (const auto& c : cases) {
        const QSize size(640, 400);
        ComposeRequest r = request(solid(size, grey), size, c.layout);
        r.canvas = c.canvas;
        // saveName asks for the name text too, so the corner changes whenever texts are drawn at
        // all.
        r.saveName = true;
        int calls = 0;
        // Counts how often the composer calls the calendar painter; it draws nothing itself.
        r.calendar = [&calls](QPainter&, QRectF) { ++calls; };
        const ComposeResult out = composeWallpaper(std::move(r));
        ASSERT_TRUE(out.ok()) << out.failure.logText().toStdString();
        ASSERT_EQ(out.image.size(), size);
        // Texts land in the bottom-right corner, in black and white.
        const QImage corner = out.image.copy(320, 340, 320, 60);
        EXPECT_EQ(differingPixels(corner, solid(corner.size(), grey)) > 0, c.texts)
            << int(c.canvas) << " layout " << c.layout;
        // The top-left 320 x 300 must stay the grey picture in every case: texts stay in their
        // corner and the calendar callback paints nothing.
        EXPECT_EQ(differingPixels(out.image.copy(0, 0, 320, 300), solid({320, 300}, grey)), 0);
        EXPECT_EQ(calls, c.calendars ? 1 : 0) << int(c.canvas) << " layout " << c.layout;
    }
}

TEST(Composer, CalendarsDrawInTwips)
{
    // 1500 twips are 100 pixels at 15 twips a pixel (96 dots per inch) and
    // 75 at 20 (72 dots per inch); a point is 20 twips on the painter.
    for (const double tpp : {15.0, 20.0}) {
        ComposeRequest r = request(solid({400, 300}), QSize(400, 300), 0);
        r.twipsPerPixelX = r.twipsPerPixelY = tpp;
        QRectF seen;
        int dpi = 0;
        r.calendar = [&](QPainter& p, QRectF areaTwips) {
            seen = areaTwips;
            dpi = p.device()->logicalDpiY();
            p.fillRect(QRectF(0, 0, 1500, 1500), Qt::green);
        };
        const ComposeResult out = composeOnScreenCanvas(std::move(r));
        ASSERT_TRUE(out.ok());
        EXPECT_EQ(seen, QRectF(0, 0, 400 * tpp, 300 * tpp));
        // The painter reports 1440 logical dots per inch, so one painter unit is one twip.
        EXPECT_EQ(dpi, 1440);
        // The 1500-twip square covers 1500/15 = 100 pixels at 15 and 1500/20 = 75 at 20; the pixel
        // just inside is green, the next is not.
        const int edge = int(1500 / tpp);
        EXPECT_EQ(out.image.pixel(edge - 1, edge - 1), QColor(Qt::green).rgb()) << tpp;
        EXPECT_NE(out.image.pixel(edge, edge), QColor(Qt::green).rgb()) << tpp;
        // The image resolution follows the twips scale: 1440/15 = 96 dpi, or 3780 dots per metre
        // after rounding; 1440/20 = 72 dpi, or 2835.
        EXPECT_EQ(out.image.dotsPerMeterX(), qRound(1440 / tpp / 0.0254));
    }
}

// Areas are in pixels and expected in twips at 15: (0, 32, 400, 268) becomes (0, 480, 6000, 4020);
// (300, 0, 500, 300) is clipped to the 400-pixel canvas, giving (4500, 0, 1500, 4500); a null
// area, or one wholly outside the canvas like (900, 0, 100, 100), falls back to the whole canvas.
TEST(Composer, CalendarsGoInTheirAreaOnTheScreenCanvasOnly)
{
    // The area is the primary monitor's work area on the screen canvas; a
    // picture's own canvas has no monitors, so there the whole canvas counts.
    const struct
    {
        CanvasKind canvas;
        QRect area;
        QRectF expected; // twips
    } cases[] = {
        {CanvasKind::Screen, QRect(0, 32, 400, 268), QRectF(0, 480, 6000, 4020)},
        {CanvasKind::Screen, QRect(), QRectF(0, 0, 6000, 4500)},
        {CanvasKind::Screen, QRect(300, 0, 500, 300), QRectF(4500, 0, 1500, 4500)},
        {CanvasKind::Screen, QRect(900, 0, 100, 100), QRectF(0, 0, 6000, 4500)},
        {CanvasKind::Picture, QRect(0, 32, 400, 268), QRectF(0, 0, 6000, 4500)},
    };
    for (const auto& c : cases) {
        ComposeRequest r = request(solid({400, 300}), QSize(400, 300), 2);
        r.canvas = c.canvas;
        r.calendarArea = c.area;
        QRectF seen;
        r.calendar = [&](QPainter&, QRectF areaTwips) { seen = areaTwips; };
        ASSERT_TRUE(composeWallpaper(std::move(r)).ok());
        EXPECT_EQ(seen, c.expected) << int(c.canvas) << " " << c.area.x() << "," << c.area.y();
    }
}

TEST(Composer, PictureCanvasKeepsThePicturesOwnSize)
{
    // The 1920 x 1080 canvas size is ignored on the picture canvas; the output takes the picture's
    // 800 x 600.
    ComposeRequest r = request(solid({800, 600}), QSize(1920, 1080), 0);
    r.canvas = CanvasKind::Picture;
    const ComposeResult out = composeWallpaper(std::move(r));
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(out.image.size(), QSize(800, 600));
    EXPECT_EQ(out.image.format(), QImage::Format_RGB32);
    EXPECT_EQ(out.image.pixel(10, 10), Picture.rgb());
}

TEST(Composer, ADecodedBandComposesLikeTheWholePicture)
{
    // Horizontal stripes show any shift between where the band is drawn and
    // where the whole picture would have put those rows.
    QImage stripes(4000, 3000, QImage::Format_RGB32);
    for (int y = 0; y < stripes.height(); ++y) {
        // Rows alternate every 40 between two green levels, 225 and 25, so a shift of even one row
        // changes many sampled pixels.
        const int v = (y / 40) % 2 ? 230 : 30;
        std::fill_n(reinterpret_cast<QRgb*>(stripes.scanLine(y)), stripes.width(),
                    qRgb(v, 255 - v, (y * 255) / 3000));
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(QImageWriter(&buffer, "jpeg").write(stripes));

    const QSize screen(1920, 1080);
    // ShownPart decodes only the source rows the canvas shows; region gives their place in the
    // whole picture, and naturalSize its full size.
    const LoadedPicture band = loadPicture(jpeg, screen, LoadScope::ShownPart);
    const LoadedPicture whole = loadPicture(jpeg);
    ASSERT_TRUE(band.ok() && whole.ok());
    // If the band held every row, the comparison would prove nothing.
    ASSERT_LT(band.region.height(), 3000); // the test is about a band

    // naturalSize and pictureRegion let the composer place a partial band where the whole
    // picture's rows would have gone.
    auto compose = [&](const LoadedPicture& p) {
        ComposeRequest r = request(p.image, screen);
        r.naturalSize = p.naturalSize;
        r.pictureRegion = p.region;
        return composeOnScreenCanvas(std::move(r)).image;
    };
    const QImage a = compose(band);
    const QImage b = compose(whole);
    ASSERT_EQ(a.size(), b.size());
    qint64 total = 0;
    for (int y = 0; y < a.height(); ++y) {
        // Every seventh column is sampled; (width + 6) / 7 counts those columns, 275 for 1920.
        for (int x = 0; x < a.width(); x += 7)
            total += std::abs(qGreen(a.pixel(x, y)) - qGreen(b.pixel(x, y)));
    }
    const double mean = double(total) / (a.height() * ((a.width() + 6) / 7));
    EXPECT_LT(mean, 6.0) << mean; // a shift of one pixel gives about 10
    // The picture overflows the canvas vertically, so the band must reach both the top and the
    // bottom canvas rows.
    EXPECT_FALSE(isBlack(a.pixel(960, 0)));
    EXPECT_FALSE(isBlack(a.pixel(960, 1079)));
}

TEST(Composer, WorksOnAWorkerThreadAsOnTheMainOne)
{
    // The program decodes, composes and saves off the window's thread.
    auto run = [] {
        QImage picture(900, 600, QImage::Format_RGB32);
        picture.fill(QColor(90, 120, 150));
        // The yellow block gives edges, so any difference between the two threads' decoding or
        // scaling shows in the pixels.
        QPainter(&picture).fillRect(100, 100, 300, 200, Qt::yellow);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter(&buffer, "jpeg").write(picture);
        const LoadedPicture p = loadPicture(jpeg, QSize(640, 400));
        ComposeRequest r = request(p.image, QSize(640, 400), 0);
        r.naturalSize = p.naturalSize;
        r.pictureRegion = p.region;
        r.saveName = true;
        r.captionPosition = QStringLiteral("0");
        return composeOnScreenCanvas(std::move(r)).image;
    };
    const QImage here = run();
    QImage there;
    // The worker is joined before `there` is read, so the lambda's reference capture outlives no
    // local.
    std::thread worker([&] { there = run(); });
    worker.join();
    ASSERT_FALSE(here.isNull());
    // Output must be pixel-identical between threads, not merely close.
    EXPECT_EQ(differingPixels(here, there), 0);
}
