// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/wallpaper/favourites.h"

#include "core/wallpaper/dib/bitmap24.h"
#include "core/wallpaper/jpeg/jpegsave.h"

#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QLocale>

QString favouriteFileName(const QString& favouritesFolder, const QDateTime& now)
{
    // The C locale keeps the digits ASCII whatever the user's locale.
    const QString stamp = QLocale::c().toString(now, QStringLiteral("yyyyMMddHHmmss"));
    return QDir(favouritesFolder)
        .filePath(QStringLiteral("Parvela_Best_") + stamp + QStringLiteral(".jpg"));
}

bool saveFavouritePicture(const QImage& picture, const QString& favouritesFolder,
                          const QDateTime& now, QString* error)
{
    if (picture.isNull()) {
        if (error)
            *error = QStringLiteral("there is no picture to save yet");
        return false;
    }
    Bitmap24 bitmap;
    if (!bitmap.createFromPicture(picture)) {
        if (error)
            *error = QStringLiteral("no memory for a %1x%2 picture")
                         .arg(picture.width())
                         .arg(picture.height());
        return false;
    }
    // Made at start-up; made again if the user has removed it since, so that
    // the favourite is not lost.
    if (!QDir().mkpath(favouritesFolder)) {
        if (error)
            *error = QStringLiteral("cannot make the folder %1").arg(favouritesFolder);
        return false;
    }
    return saveBitmapAsJpeg(bitmap, favouriteFileName(favouritesFolder, now), 90, error);
}
