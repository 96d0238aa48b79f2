#pragma once
// One local wallpaper change from the picture file to the desktop: decode,
// compose, save "FromNET.bmp", hand it to the desktop. Runs on a worker
// thread; everything it needs is copied in, nothing is shared.

#include "core/wallpaper/composer.h"
#include "core/wallpaper/setter/wallpapersetter.h"

#include <QImage>
#include <QString>

struct WallpaperChangeJob
{
    QString picturePath;
    ComposeRequest compose;  // everything but the picture itself
    QString outputPath;      // AppFolder + "FromNET.bmp"
    int style = 2;           // for the setter: 0 centre, 1 tile, 2 stretch
    bool spanned = false;    // the canvas covers every monitor
    WallpaperBackend backend = WallpaperBackend::None;
    WallpaperSetterOptions setterOptions;
};

struct WallpaperChangeResult
{
    bool ok = false;
    QString error;   // for the log: the user is never told
    QImage picture;  // the picture as decoded (kept for the favourites)
};

WallpaperChangeResult runWallpaperChange(WallpaperChangeJob job);

// makeWALLPAPER's style rule: zoom (3) is handed over as stretch (2).
int setterStyleFor(int layoutIndex);
