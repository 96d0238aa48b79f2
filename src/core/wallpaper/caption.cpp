// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/wallpaper/caption.h"

#include "core/wallpaper/fonts.h"

#include <QFontMetricsF>
#include <QPainter>

std::optional<QString> bracketedName(const QString& text)
{
    QChar sep;
    if (text.contains(u'\\'))
        sep = u'\\';
    else if (text.contains(u'/'))
        sep = u'/';
    else
        return QStringLiteral("[]");
    // This is the text after the last separator. A trailing separator leaves it empty, which
    // returns no value.
    const QString last = text.section(sep, -1);
    if (last.size() < 4)
        return std::nullopt;
    return u'[' + last.chopped(4) + u']';
}

namespace {

struct Measured
{
    QSizeF size;
    qreal ascent = 0;
};

// The line height takes the larger of line spacing and font height, so the leading is counted
// whenever it adds to the height.
Measured measure(const QFontMetricsF& fm, const QString& text)
{
    return {QSizeF(fm.horizontalAdvance(text), std::max(fm.lineSpacing(), fm.height())),
            fm.ascent()};
}

void drawAt(QPainter& p, QPointF topLeft, qreal ascent, const QString& text, const QColor& colour)
{
    p.setPen(colour);
    // drawText places text by its baseline. Adding the ascent turns the stored top-left corner
    // into that baseline.
    p.drawText(QPointF(topLeft.x(), topLeft.y() + ascent), text);
}

} // namespace

CaptionPlacement captionPlacement(QSizeF canvasTwips, QSizeF nameSize, QSizeF creditSize,
                                  bool saveName, const QString& captionPosition)
{
    const float W = float(canvasTwips.width());
    const float H = float(canvasTwips.height());
    const float w = float(nameSize.width());
    const float h = float(nameSize.height());
    const float w2 = float(creditSize.width());
    const float h2 = float(creditSize.height());

    CaptionPlacement out;
    out.nameShown = saveName;
    if (saveName) {
        bool numeric = false;
        const int p = captionPosition.toInt(&numeric);
        // A tag that is not a number maps to -1. That case, and numbers outside 0 to 3, leave both
        // name points at the default (0, 0).
        switch (numeric ? p : -1) {
        case 0:
            out.nameBlack = QPointF(24, 32);
            out.nameWhite = QPointF(16, 16);
            break;
        case 1:
            // For example, with W = 19200 and w = 1500, black is at x 17700 and white at 17600.
            // The white copy sits 8 twips left of the black one and 16 above it.
            out.nameBlack = QPointF(W - (w + 16), 32);
            out.nameWhite = QPointF(W - (w + 24), 16);
            break;
        case 2:
            // Here the white copy lies below the black one.
            out.nameBlack = QPointF(24, H - (h + 16));
            out.nameWhite = QPointF(18, H - (h + 8));
            break;
        case 3:
            out.nameBlack = QPointF(W - (w + 16), H - (h + 16));
            out.nameWhite = QPointF(W - (w + 24), H - (h + 32));
            break;
        default:
            break;
        }
    }
    // Both texts would share the bottom-right corner: the credit moves up a line.
    const bool raised = saveName && captionPosition == QLatin1String("3");
    const float lines = raised ? 2.0f : 1.0f;
    // For example, with h2 = 200 and the credit raised, black is at y = H - 416 and white at H -
    // 432: two line heights above the bottom margin.
    out.creditBlack = QPointF(W - (w2 + 16), H - (lines * h2 + 16));
    out.creditWhite = QPointF(W - (w2 + 24), H - (lines * h2 + 32));
    return out;
}

QFont captionFont()
{
    QFont font = designedFont(TahomaFace, 7);
    // Grey antialiasing: a wallpaper may be stretched or shown on a panel whose
    // subpixel order is not the one rendered for.
    font.setStyleStrategy(
        QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
    return font;
}

void drawCaptions(QPainter& painter, QSizeF canvasTwips, const QString& name, const QString& credit,
                  bool saveName, const QString& captionPosition)
{
    // A point is 20 twips; sized in pixels of the twips-scaled painter the font
    // keeps its size whatever resolution the device reports.
    QFont font = captionFont();
    // With 7 pt, the pixel size becomes 140, which is 140 twips in the scaled painter.
    font.setPixelSize(qRound(font.pointSizeF() * 20));
    const QFontMetricsF fm(font);
    const Measured n = measure(fm, name);
    const Measured c = measure(fm, credit);
    const CaptionPlacement at =
        captionPlacement(canvasTwips, n.size, c.size, saveName, captionPosition);

    // save and restore keep the caller's pen, font, background mode and hints unchanged.
    painter.save();
    painter.setFont(font);
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    if (at.nameShown) {
        drawAt(painter, at.nameBlack, n.ascent, name, Qt::black);
        // Black is drawn first, so the white copy lies on top of it.
        drawAt(painter, at.nameWhite, n.ascent, name, Qt::white);
    }
    drawAt(painter, at.creditBlack, c.ascent, credit, Qt::black);
    drawAt(painter, at.creditWhite, c.ascent, credit, Qt::white);
    painter.restore();
}
