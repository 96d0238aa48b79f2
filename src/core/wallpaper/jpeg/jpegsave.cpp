#include "core/wallpaper/jpeg/jpegsave.h"

#include "core/wallpaper/dib/cdibsection.h"

#include <QImageWriter>
#include <QSaveFile>

bool jpegSaveDIB(const cDIBSection& bitmap, const QString& path, int quality, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (bitmap.isEmpty())
        return fail(QStringLiteral("there is no picture to save"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    QImageWriter writer(&file, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(bitmap.image())) {
        file.cancelWriting();
        return fail(QStringLiteral("cannot write %1: %2").arg(path, writer.errorString()));
    }
    // commit() misses a failure of the last buffered write: flushed first.
    if (!file.flush() || !file.commit())
        return fail(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    return true;
}
