// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Favourites: a picture the user likes, saved as a JPEG in the favourites
// folder under a name taken from the local date and time.

#include <QString>

class QDateTime;
class QImage;

// The favourites folder's path + "Parvela_Best_" + now as "yyyyMMddHHmmss" +
// ".jpg". Two saves within one second share the name: the later one wins.
QString favouriteFileName(const QString& favouritesFolder, const QDateTime& now);

// saveFavouritePicture: writes the picture, at its own size, as a JPEG of quality 90
// under favouriteFileName. False with the reason in error when nothing was
// saved, for example before any picture has been loaded in this run (then no
// file is touched). Sounding the beep is the caller's part.
bool saveFavouritePicture(const QImage& picture, const QString& favouritesFolder,
                          const QDateTime& now, QString* error = nullptr);
