// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/wallpaper/jpeg/jpegsave.h"

#include "core/util/atomicfile.h"
#include "core/wallpaper/dib/bitmap24.h"

#include <QImageWriter>

bool saveBitmapAsJpeg(const Bitmap24& bitmap, const QString& path, int quality, QString* error)
{
    // Sets error only when the caller passed one, and always returns false, so each check below
    // can return its result.
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (bitmap.isEmpty())
        return fail(QStringLiteral("there is no picture to save"));
    AtomicFile file(path);
    if (!file.begin())
        return fail(file.failure());
    QImageWriter writer(&file, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(bitmap.image())) {
        // The writer's message is handed to abandon, and the reason reported is the one read back
        // through file.failure().
        file.abandon(writer.errorString());
        return fail(file.failure());
    }
    if (!file.finish())
        return fail(file.failure());
    return true;
}
