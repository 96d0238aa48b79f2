// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/wallpaper/caption.h"

#include "core/wallpaper/fonts.h"

#include <QFontInfo>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Twips: a 1920 x 1080 screen at 15 twips a pixel.
const QSizeF Canvas(28800, 16200);
const QSizeF Name(3000, 195);
const QSizeF Credit(4500, 195);

// Where black or white pixels landed on a grey canvas.
QRect inkRect(const QImage& img)
{
    QRect r;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y);
            if (qAbs(qRed(c) - 128) > 40)
                r |= QRect(x, y, 1, 1);
        }
    }
    return r;
}

QImage written(bool saveName, const QString& tag,
               const QString& name = QStringLiteral("/foto/mare.jpg "))
{
    QImage img(640, 400, QImage::Format_RGB32);
    img.fill(QColor(128, 128, 128));
    QPainter p(&img);
    p.scale(1.0 / 15, 1.0 / 15);
    drawCaptions(p, QSizeF(640 * 15, 400 * 15), name, QStringLiteral("[mare] Parvela - credit "),
                 saveName, tag);
    return img;
}

} // namespace

TEST(Caption, CornerTableAndTheRaisedCredit)
{
    const float W = 28800, H = 16200, w = 3000, h = 195, w2 = 4500, h2 = 195;
    // The credit's black and white copies on the bottom line, or one line up.
    const QPointF creditBlack(W - (w2 + 16), H - (h2 + 16));
    const QPointF creditWhite(W - (w2 + 24), H - (h2 + 32));
    const QPointF raisedBlack(W - (w2 + 16), H - (2 * h2 + 16));
    const QPointF raisedWhite(W - (w2 + 24), H - (2 * h2 + 32));
    const struct
    {
        QString tag;
        QPointF black, white;
        bool raised;
    } cases[] = {
        {"0", {24, 32}, {16, 16}, false},
        {"1", {W - (w + 16), 32}, {W - (w + 24), 16}, false},
        // Bottom left: the white copy lies below the black one.
        {"2", {24, H - (h + 16)}, {18, H - (h + 8)}, false},
        // Bottom right: the credit moves up by one of its lines.
        {"3", {W - (w + 16), H - (h + 16)}, {W - (w + 24), H - (h + 32)}, true},
        {"", {0, 0}, {0, 0}, false},
        {"7", {0, 0}, {0, 0}, false},
        {"-1", {0, 0}, {0, 0}, false},
    };
    for (const auto& c : cases) {
        const CaptionPlacement at = captionPlacement(Canvas, Name, Credit, true, c.tag);
        const std::string tag = "tag \"" + c.tag.toStdString() + "\"";
        EXPECT_TRUE(at.nameShown) << tag;
        EXPECT_EQ(at.nameBlack, c.black) << tag;
        EXPECT_EQ(at.nameWhite, c.white) << tag;
        EXPECT_EQ(at.creditBlack, c.raised ? raisedBlack : creditBlack) << tag;
        EXPECT_EQ(at.creditWhite, c.raised ? raisedWhite : creditWhite) << tag;
    }
    // Caption off: only the credit, on the bottom line whatever the tag.
    const CaptionPlacement off = captionPlacement(Canvas, Name, Credit, false, QStringLiteral("3"));
    EXPECT_FALSE(off.nameShown);
    EXPECT_EQ(off.creditBlack, creditBlack);
    EXPECT_EQ(off.creditWhite, creditWhite);
}

TEST(Caption, ANameWiderThanTheCanvasStartsLeftOfIt)
{
    const CaptionPlacement at =
        captionPlacement(QSizeF(9600, 6000), QSizeF(20000, 195), Credit, true, QStringLiteral("1"));
    EXPECT_EQ(at.nameBlack, QPointF(9600 - 20016, 32));
    EXPECT_LT(at.nameWhite.x(), 0);
}

TEST(Caption, TextsLandInTheirCorners)
{
    // 640 x 400 pixels; the name is a short path, the credit a longer line.
    const struct
    {
        bool saveName;
        QString tag;
        QRect within;  // all ink inside
        QRect touches; // some ink inside
    } cases[] = {
        {false, "3", {320, 360, 320, 40}, {320, 360, 320, 40}},
        {true, "0", {0, 0, 640, 400}, {0, 0, 120, 16}},
        {true, "1", {0, 0, 640, 400}, {520, 0, 120, 16}},
        {true, "2", {0, 0, 640, 400}, {0, 384, 120, 16}},
        {true, "", {0, 0, 640, 400}, {0, 0, 120, 16}},
    };
    for (const auto& c : cases) {
        const QImage img = written(c.saveName, c.tag);
        const QRect ink = inkRect(img);
        EXPECT_TRUE(c.within.contains(ink)) << c.tag.toStdString();
        EXPECT_TRUE(c.touches.intersects(ink)) << c.tag.toStdString();
        EXPECT_GE(ink.right(), 600) << c.tag.toStdString(); // the credit, bottom right
        EXPECT_GE(ink.bottom(), 385) << c.tag.toStdString();
    }
    // Both texts in the bottom-right corner: two lines there instead of one.
    const int oneLine = inkRect(written(false, QStringLiteral("3"))).height();
    const QRect two = inkRect(written(true, QStringLiteral("3")));
    EXPECT_GE(two.height(), oneLine * 3 / 2);
    EXPECT_GE(two.top(), 340);
}

TEST(Caption, FontIsTahomaOrItsStandIn)
{
    const QFont font = captionFont();
    EXPECT_EQ(font.family(), TahomaFace);
    EXPECT_DOUBLE_EQ(font.pointSizeF(), 7.0);
    // Measured and drawn with what the font table gives Tahoma
    // (tests/core/wallpaper/fonts_test.cpp checks that it is really there).
    EXPECT_EQ(resolvedFamily(font), resolvedFamily(QFont(TahomaFace)));
    EXPECT_FALSE(QFontInfo(font).fixedPitch());
}

TEST(BracketName, LastComponentWithoutItsExtension)
{
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"/home/u/pics/sunset.jpg", "[sunset]"},
        {"http://example.org/walls/flowers.gif", "[flowers]"},
        {"C:\\pics\\sea.bmp", "[sea]"},
        {"odd\\mix/of/seps.jpg", "[mix/of/seps]"}, // backslash wins
        {"noseparator.jpg", "[]"},
        {"/a/abcd", "[]"},
        {"/a/photo.jpeg", "[photo.]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bracketedName(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    for (const char* tooShort : {"/a/abc", "/a/", "http://x/y"})
        EXPECT_FALSE(bracketedName(QString::fromUtf8(tooShort)).has_value()) << tooShort;
}
