// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The disk browser's nine built-in 24 x 24 pictures (drives, folders, the
// generic document and program), drawn in code so they stay sharp at any
// device pixel ratio.

#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

// Side of every picture of the browser's image list, in device-independent pixels.
inline constexpr int BrowserPictureSize = 24;

// "b_f3", "b_f5", "b_hd", "b_cd", "b_hdlan", "b_fold", "b_foldopen",
// "a_doc__", "a_prg__", in this order.
QStringList browserPictureKeys();

// One picture, 24 x 24 device-independent pixels at the given device pixel
// ratio; a null pixmap for an unknown key.
QPixmap browserPicture(const QString& key, qreal devicePixelRatio = 1.0);

// The picture as an icon holding its 1x and 2x renderings; null for an unknown key.
QIcon browserIcon(const QString& key);
