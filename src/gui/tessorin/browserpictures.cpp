// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/tessorin/browserpictures.h"

#include <QConicalGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// A flat palette: one light and one dark tone per material, so the pictures
// read as a family next to the desktop's own file icons.
const QColor MetalLight(0xc4, 0xcc, 0xd4);
const QColor MetalBody(0x8e, 0x9a, 0xa6);
const QColor MetalDark(0x4f, 0x5b, 0x67);
const QColor Outline(0x3d, 0x47, 0x52);
const QColor Led(0x3c, 0xd0, 0x6a);
const QColor NetBlue(0x2f, 0x7d, 0xe1);
const QColor FolderBack(0xd9, 0x96, 0x1c);
const QColor FolderFront(0xf7, 0xc2, 0x48);
const QColor FolderEdge(0xb8, 0x7a, 0x10);
const QColor Paper(0xff, 0xff, 0xff);
const QColor PaperEdge(0x8d, 0x99, 0xa6);
const QColor PaperFold(0xdc, 0xe2, 0xe9);
const QColor PaperLine(0xb4, 0xbe, 0xc8);
const QColor AppTitle(0x2f, 0x6f, 0xd0);
const QColor AppBody(0xf3, 0xf6, 0xfa);
const QColor AppAccent(0x9c, 0xbb, 0xeb);
const QColor Plastic(0x37, 0x41, 0x4c);
const QColor Label(0xf2, 0x8c, 0x28);

// A 1-pixel outline sits on half pixels so that it covers whole device pixels at 1x.
QRectF strokeRect(qreal x, qreal y, qreal w, qreal h)
{
    // For example, strokeRect(2, 6, 20, 12) gives (2.5, 6.5, 19, 11). A 1-pixel pen centred on it
    // covers columns 2 to 21 and rows 6 to 17, exactly the 20 by 12 box.
    return QRectF(x + 0.5, y + 0.5, w - 1.0, h - 1.0);
}

void fillRounded(QPainter& p, const QRectF& r, qreal radius, const QColor& fill, const QColor& edge)
{
    p.setPen(QPen(edge, 1.0));
    p.setBrush(fill);
    // The radius applies to the inset outline rectangle, not to r.
    p.drawRoundedRect(strokeRect(r.x(), r.y(), r.width(), r.height()), radius, radius);
}

// A drive box seen slightly from above: lighter top face, darker front with
// a status light and vents.
void drawDriveBox(QPainter& p, int top, int height)
{
    fillRounded(p, QRectF(2, top, 20, height), 2.0, MetalBody, Outline);
    // Worked through for height 12: topFace is 5, the top face fills rows top+1 to top+5, and the
    // front runs frontHeight 5 rows from top+6. For height 11: topFace is 4, and the front is
    // again 5 rows.
    const int topFace = height / 2 - 1;
    p.setPen(Qt::NoPen);
    p.setBrush(MetalLight);
    p.drawRect(QRectF(3, top + 1, 18, topFace));
    const int frontTop = top + 1 + topFace;
    const int frontHeight = top + height - 1 - frontTop;
    p.setBrush(MetalDark);
    // Four 1-pixel vents at x 5, 7, 9 and 11. Each is inset one row from the front's top and
    // bottom.
    for (int i = 0; i < 4; ++i)
        p.drawRect(QRectF(5 + i * 2, frontTop + 1, 1, frontHeight - 2));
    p.setBrush(Led);
    p.drawEllipse(QPointF(18, frontTop + frontHeight / 2.0), 1.5, 1.5);
}

void drawFixedDisk(QPainter& p)
{
    // The box fills rows 6 to 17, centred vertically in the picture.
    drawDriveBox(p, 6, 12);
}

void drawNetworkDrive(QPainter& p)
{
    // A shorter box leaves room below for the cable (rows 13 to 17) and the network bar (rows 19
    // and 20). The connector is drawn over both.
    drawDriveBox(p, 2, 11);
    p.setPen(Qt::NoPen);
    p.setBrush(NetBlue);
    p.drawRect(QRectF(11, 13, 2, 5)); // cable down from the drive
    p.drawRect(QRectF(2, 19, 20, 2)); // the network it hangs on
    p.setBrush(Paper);
    p.setPen(QPen(NetBlue, 1.0));
    p.drawRect(strokeRect(9, 17, 6, 5)); // the connector
    p.setPen(Qt::NoPen);
    p.setBrush(NetBlue);
    p.drawRect(QRectF(11, 19, 2, 1));
}

void drawOpticalDisc(QPainter& p)
{
    const QPointF c(12, 12);
    // The first and last stops share one colour, so there is no seam where the sweep wraps round.
    QConicalGradient shine(c, 45);
    shine.setColorAt(0.00, QColor(0xe9, 0xee, 0xf3));
    shine.setColorAt(0.15, QColor(0xb8, 0xd8, 0xf5));
    shine.setColorAt(0.30, QColor(0xf2, 0xd6, 0xf0));
    shine.setColorAt(0.45, QColor(0xd3, 0xdb, 0xe4));
    shine.setColorAt(0.60, QColor(0xf5, 0xf0, 0xc8));
    shine.setColorAt(0.75, QColor(0xc6, 0xe9, 0xe4));
    shine.setColorAt(1.00, QColor(0xe9, 0xee, 0xf3));
    p.setPen(QPen(PaperEdge, 1.0));
    p.setBrush(shine);
    p.drawEllipse(c, 10.5, 10.5);
    // Hub and hole: the hole is cut out so the disc shows what lies behind it.
    p.setBrush(QColor(0xf7, 0xf9, 0xfb));
    p.setPen(QPen(MetalBody, 1.0));
    p.drawEllipse(c, 4.0, 4.0);
    // In Clear mode only the covered area counts, not the brush colour. The hole is erased to
    // transparency through the hub and the disc. SourceOver is restored before the ring that edges
    // the hole.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawEllipse(c, 1.8, 1.8);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setPen(QPen(MetalBody, 0.8));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, 2.2, 2.2);
}

// Removable drive: a USB stick.
void drawRemovable(QPainter& p)
{
    // The connector is drawn first. The body starts at y 8, one row above the connector's bottom,
    // so the plastic covers the join.
    fillRounded(p, QRectF(9, 1, 6, 8), 0.5, MetalLight, MetalDark);
    p.setPen(Qt::NoPen);
    p.setBrush(MetalDark);
    p.drawRect(QRectF(10, 3, 1, 2));
    p.drawRect(QRectF(13, 3, 1, 2));
    fillRounded(p, QRectF(7, 8, 10, 15), 2.0, Plastic, Outline);
    p.setPen(Qt::NoPen);
    p.setBrush(Label);
    p.drawRect(QRectF(9, 12, 6, 7));
    p.setBrush(Paper);
    p.drawRect(QRectF(10, 14, 4, 1));
    p.drawRect(QRectF(10, 16, 3, 1));
}

// The second removable picture: a memory card.
void drawMemoryCard(QPainter& p)
{
    QPainterPath card;
    // The corners sit on half pixels, as strokeRect's do, so the 1-pixel outline lands on whole
    // pixels. The top-right corner is cut off by 4 units.
    card.moveTo(5.5, 2.5);
    card.lineTo(15.5, 2.5);
    card.lineTo(19.5, 6.5);
    card.lineTo(19.5, 21.5);
    card.lineTo(5.5, 21.5);
    card.closeSubpath();
    p.setPen(QPen(Outline, 1.0));
    p.setBrush(Plastic);
    p.drawPath(card);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xe8, 0xb9, 0x3c));
    for (int i = 0; i < 3; ++i)
        p.drawRect(QRectF(7 + i * 3, 4, 2, 4));
    p.setBrush(Paper);
    p.drawRect(QRectF(7, 11, 11, 9));
    p.setBrush(NetBlue);
    p.drawRect(QRectF(7, 11, 11, 3));
    p.setBrush(PaperLine);
    p.drawRect(QRectF(9, 16, 7, 1));
}

void drawFolderBack(QPainter& p)
{
    QPainterPath back;
    back.moveTo(2.5, 20.5);
    back.lineTo(2.5, 5.0);
    // quadTo rounds the top-left corner and, further on, the top-right one. The tab rises between
    // x 2.5 and 10.5 from y 5.5 up to 3.5.
    back.quadTo(2.5, 3.5, 4.0, 3.5);
    back.lineTo(8.5, 3.5);
    back.lineTo(10.5, 5.5);
    back.lineTo(20.0, 5.5);
    back.quadTo(21.5, 5.5, 21.5, 7.0);
    back.lineTo(21.5, 20.5);
    back.closeSubpath();
    p.setPen(QPen(FolderEdge, 1.0));
    p.setBrush(FolderBack);
    p.drawPath(back);
}

void drawClosedFolder(QPainter& p)
{
    drawFolderBack(p);
    // The front, drawn over the back from y 8 down, leaves only the tab and a strip of the back
    // showing above it.
    fillRounded(p, QRectF(2, 8, 20, 13), 1.5, FolderFront, FolderEdge);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xfb, 0xd7, 0x7a));
    // A lighter row just inside the front's outline, as a highlight on its upper edge.
    p.drawRect(QRectF(3, 9, 18, 1));
}

void drawOpenFolder(QPainter& p)
{
    drawFolderBack(p);
    // A sheet standing in the open folder.
    p.setPen(QPen(PaperEdge, 1.0));
    p.setBrush(Paper);
    // The sheet comes before the flap, so the flap, starting at y 11.5, hides the sheet's lower
    // half.
    p.drawRect(strokeRect(5, 7, 14, 8));
    p.setPen(Qt::NoPen);
    p.setBrush(PaperLine);
    p.drawRect(QRectF(7, 9, 10, 1));
    p.drawRect(QRectF(7, 11, 8, 1));
    // The front flap, tipped towards the viewer.
    QPainterPath flap;
    flap.moveTo(5.5, 11.5);
    // The flap reaches x 23, past the back's right edge at 21.5, and slants in to 20 at the
    // bottom. Together with the cut top-left corner, this makes it look tipped forward.
    flap.lineTo(23.0, 11.5);
    flap.lineTo(20.0, 20.5);
    flap.lineTo(2.5, 20.5);
    flap.lineTo(2.5, 14.0);
    flap.closeSubpath();
    p.setPen(QPen(FolderEdge, 1.0));
    p.setBrush(FolderFront);
    p.drawPath(flap);
}

void drawDocument(QPainter& p)
{
    QPainterPath page;
    page.moveTo(4.5, 1.5);
    page.lineTo(14.5, 1.5);
    page.lineTo(19.5, 6.5);
    page.lineTo(19.5, 22.5);
    page.lineTo(4.5, 22.5);
    page.closeSubpath();
    p.setPen(QPen(PaperEdge, 1.0));
    p.setBrush(Paper);
    p.drawPath(page);
    QPainterPath fold;
    // The fold triangle repeats the page's top-right corner and is filled darker over it with the
    // same pen.
    fold.moveTo(14.5, 1.5);
    fold.lineTo(14.5, 6.5);
    fold.lineTo(19.5, 6.5);
    fold.closeSubpath();
    p.setBrush(PaperFold);
    p.drawPath(fold);
    p.setPen(Qt::NoPen);
    p.setBrush(PaperLine);
    for (int i = 0; i < 5; ++i)
        p.drawRect(QRectF(7, 8 + i * 3, i == 4 ? 6 : 10, 1));
}

void drawProgram(QPainter& p)
{
    fillRounded(p, QRectF(1, 3, 22, 18), 2.0, AppBody, Outline);
    p.setPen(Qt::NoPen);
    p.setBrush(AppTitle);
    p.drawRect(QRectF(2, 4, 20, 4));
    p.setBrush(Paper);
    p.drawRect(QRectF(18, 5, 2, 2));
    p.drawRect(QRectF(15, 5, 2, 2));
    p.setBrush(AppAccent);
    p.drawRect(QRectF(4, 10, 6, 8));
    p.setBrush(PaperLine);
    p.drawRect(QRectF(12, 10, 8, 2));
    p.drawRect(QRectF(12, 13, 8, 2));
    p.drawRect(QRectF(12, 16, 5, 2));
}

using Drawer = void (*)(QPainter&);

// A linear search of a fixed table. The match is exact and case-sensitive, and any other key gives
// null.
Drawer drawerFor(const QString& key)
{
    static const struct
    {
        const char* key;
        Drawer draw;
    } table[] = {
        {"b_f3", drawRemovable},        {"b_f5", drawMemoryCard},      {"b_hd", drawFixedDisk},
        {"b_cd", drawOpticalDisc},      {"b_hdlan", drawNetworkDrive}, {"b_fold", drawClosedFolder},
        {"b_foldopen", drawOpenFolder}, {"a_doc__", drawDocument},     {"a_prg__", drawProgram},
    };
    for (const auto& entry : table) {
        if (key == QLatin1String(entry.key))
            return entry.draw;
    }
    return nullptr;
}

} // namespace

QStringList browserPictureKeys()
{
    // The same nine keys as drawerFor's table, in the same order.
    return {QStringLiteral("b_f3"),       QStringLiteral("b_f5"),    QStringLiteral("b_hd"),
            QStringLiteral("b_cd"),       QStringLiteral("b_hdlan"), QStringLiteral("b_fold"),
            QStringLiteral("b_foldopen"), QStringLiteral("a_doc__"), QStringLiteral("a_prg__")};
}

QPixmap browserPicture(const QString& key, qreal devicePixelRatio)
{
    const Drawer draw = drawerFor(key);
    if (!draw)
        return {};
    // A ratio of zero or below counts as 1. The image is BrowserPictureSize times the ratio,
    // rounded. Because the ratio is set on the image, the painter scales the drawers' logical
    // coordinates up to device pixels.
    const qreal dpr = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    const int side = int(std::lround(BrowserPictureSize * dpr));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(dpr);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p);
    }
    return QPixmap::fromImage(image);
}

QIcon browserIcon(const QString& key)
{
    // Checked first so an unknown key gives a null icon rather than one made of null pixmaps.
    if (!drawerFor(key))
        return {};
    QIcon icon;
    // A 1x and a 2x picture, so QIcon can pick the one closest to the screen's ratio.
    icon.addPixmap(browserPicture(key, 1.0));
    icon.addPixmap(browserPicture(key, 2.0));
    return icon;
}
