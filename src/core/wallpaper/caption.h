// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// drawCaptions: writes the picture's name in the chosen corner and the credit
// line in the bottom-right corner of the wallpaper, each first in black and
// then in white a little apart, so both read on light and dark pictures.

#include <QFont>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <optional>

class QPainter;

// "[" + last component without its last four characters + "]", split at "\"
// when the text holds one, else at "/"; "[]" when it holds neither. Empty
// (no value) when the last component is shorter than four characters: the
// caller decides what that means.
std::optional<QString> bracketedName(const QString& pathOrAddress);

// Where the copies go, in twips: top-left corners of the text lines.
struct CaptionPlacement
{
    bool nameShown = false;
    QPointF nameBlack;
    QPointF nameWhite;
    QPointF creditBlack;
    QPointF creditWhite;
};

// The corner table and the "raised" rule. nameSize and creditSize are the
// texts' advance widths and line heights in twips; captionPosition is the tag
// text ("0" to "3"; anything else puts the name at (0, 0)). Single precision.
CaptionPlacement captionPlacement(QSizeF canvasTwips, QSizeF nameSize, QSizeF creditSize,
                                  bool saveName, const QString& captionPosition);

// "Tahoma" 7 pt, drawn with its stand-in where the machine has no Tahoma
// (core/wallpaper/fonts.h).
QFont captionFont();

// The painter is scaled so that one unit is one twip; canvasTwips is the
// canvas size in those units. The name is drawn only when saveName is on.
void drawCaptions(QPainter& painter, QSizeF canvasTwips, const QString& name, const QString& credit,
                  bool saveName, const QString& captionPosition);
