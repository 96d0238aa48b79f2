#include "core/wallpaper/wallpaperchange.h"

#include "core/wallpaper/bmpwriter.h"
#include "core/wallpaper/pictureloader.h"

int setterStyleFor(int layoutIndex)
{
    return layoutIndex == 3 ? 2 : layoutIndex;
}

WallpaperChangeResult runWallpaperChange(WallpaperChangeJob job)
{
    WallpaperChangeResult r;
    LoadedPicture pic = loadPicture(job.picturePath, job.compose.canvasPixels);
    if (!pic.ok) {
        r.error = pic.error;
        return r;
    }
    job.compose.picture = pic.image;
    job.compose.naturalSize = pic.naturalSize;
    job.compose.pictureRegion = pic.region;
    job.compose.sourceName = job.picturePath;
    const ComposeResult composed = resizePICTURE(std::move(job.compose));
    if (!composed.ok()) {
        r.error = composed.error;
        return r;
    }
    r.picture = std::move(pic.image);
    if (!saveBmp24(composed.image, job.outputPath, &r.error))
        return r;
    auto setter = makeWallpaperSetter(job.backend, job.setterOptions);
    if (!setter) {
        r.error = QStringLiteral("no way to set the wallpaper on this desktop");
        return r;
    }
    if (!setter->SetDesktopWallpaper(job.outputPath, job.style, job.spanned)) {
        r.error = QStringLiteral("the desktop did not take %1").arg(job.outputPath);
        return r;
    }
    r.ok = true;
    return r;
}
