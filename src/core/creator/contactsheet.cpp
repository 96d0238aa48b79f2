// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/creator/contactsheet.h"

#include "core/packs/packformat.h"
#include "core/wallpaper/dib/bitmap24.h"
#include "core/wallpaper/jpeg/jpegsave.h"
#include "core/wallpaper/pictureloader.h"

#include <QLocale>
#include <QMutex>
#include <QPainter>
#include <QPen>
#include <QPromise>
#include <QtConcurrent/QtConcurrentMap>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

namespace sheet {

int rowCount(int pictureCount)
{
    // count / 5 has a fraction of .0, .2, .4, .6 or .8, never a half, so the
    // rounding rule for halves never comes into play: .6 and .8 round up.
    const int n = std::max(0, pictureCount);
    return (n + 2) / Columns + 1;
}

QSize sheetSize(int pictureCount)
{
    const int rows = rowCount(pictureCount);
    return QSize(SheetWidth, (BoxHeight + Gap) * rows + Gap);
}

QPoint thumbnailOrigin(int index)
{
    return QPoint(Gap + (BoxWidth + Gap) * (index % Columns),
                  Gap + (BoxHeight + Gap) * (index / Columns));
}

QSizeF thumbnailSize(QSize picture)
{
    if (picture.width() <= 0 || picture.height() <= 0)
        return QSizeF();
    // Single precision on purpose: a picture of exactly 4:3 gives 1.3333334f,
    // above the threshold, and fills the box.
    const float r = float(picture.width()) / float(picture.height());
    if (r > 1.33f)
        return QSizeF(BoxWidth, float(BoxWidth) / r);
    return QSizeF(float(BoxHeight) * r, BoxHeight);
}

QString progressText(int done, int total, const QLocale& locale)
{
    return packSizeText(done, locale) + QStringLiteral(" of ") + packSizeText(total, locale);
}

} // namespace sheet

namespace {

// libjpeg's limit on either side of a picture (about 3,850 pictures' worth).
constexpr int MaxJpegSide = 65500;

// Thumbnails are drawn on whole pixels: each side rounded to the nearest
// pixel (56.25 → 56), never less than one pixel, never beyond the box.
QSize thumbnailPixels(QSizeF size)
{
    const int w = int(std::lround(size.width()));
    const int h = int(std::lround(size.height()));
    return QSize(std::clamp(w, 1, sheet::BoxWidth), std::clamp(h, 1, sheet::BoxHeight));
}

// The decode asked of the loader: twice the largest box, so the smoothing
// filter always has at least two source pixels per thumbnail pixel while a
// large JPEG is still decoded at 1/8 of its size by libjpeg.
constexpr QSize DecodeTarget(2 * sheet::BoxWidth, 2 * sheet::BoxHeight);

// The picture reduced to its thumbnail, in the sheet's pixel layout; null when
// the file is not a picture that can be read.
QImage makeThumbnail(const QString& path)
{
    LoadedPicture loaded = loadPicture(path, DecodeTarget);
    if (!loaded.ok() || loaded.image.isNull())
        return QImage();
    const QSize px = thumbnailPixels(sheet::thumbnailSize(loaded.naturalSize));
    QImage thumb = loaded.image.size() == px
                       ? std::move(loaded.image)
                       : loaded.image.scaled(px, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    loaded.image = QImage();
    if (thumb.hasAlphaChannel()) {
        // Transparent parts show the sheet's grey, as they would when drawn on it.
        QImage flat(thumb.size(), QImage::Format_RGB32);
        flat.fill(QColor::fromRgb(sheet::Background));
        QPainter(&flat).drawImage(0, 0, thumb);
        thumb = std::move(flat);
    }
    return thumb.convertToFormat(QImage::Format_BGR888);
}

// Copies a thumbnail into its box. Boxes never overlap and the sheet's buffer
// is neither shared nor reallocated while the workers run, so workers may
// write their boxes at the same time without a lock.
void placeThumbnail(uchar* sheetBits, qsizetype sheetStride, QSize sheetSize, QPoint at,
                    const QImage& thumb)
{
    const int w = std::min(thumb.width(), sheetSize.width() - at.x());
    const int h = std::min(thumb.height(), sheetSize.height() - at.y());
    for (int y = 0; y < h; ++y)
        std::memcpy(sheetBits + (at.y() + y) * sheetStride + at.x() * 3, thumb.constScanLine(y),
                    size_t(w) * 3);
}

// What stands in the box of a file that cannot be read: a dark box crossed
// out, so that the publisher sees on the sheet which file is missing rather
// than a box of the sheet's own grey.
QImage unreadableBox()
{
    QImage box(sheet::BoxWidth, sheet::BoxHeight, QImage::Format_RGB32);
    box.fill(QColor(96, 96, 96));
    QPainter painter(&box);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(224, 224, 224), 3));
    constexpr int inset = 8;
    painter.drawLine(inset, inset, sheet::BoxWidth - inset, sheet::BoxHeight - inset);
    painter.drawLine(sheet::BoxWidth - inset, inset, inset, sheet::BoxHeight - inset);
    painter.end();
    return box.convertToFormat(QImage::Format_BGR888);
}

void fillGrey(Bitmap24& dib)
{
    // A neutral grey is the same byte in every channel, whatever their order.
    constexpr QRgb grey = sheet::Background;
    static_assert(qRed(grey) == qGreen(grey) && qGreen(grey) == qBlue(grey));
    for (int y = 0; y < dib.height(); ++y)
        std::memset(dib.bits() + qsizetype(y) * dib.bytesPerLine(), qRed(grey),
                    size_t(dib.width()) * 3);
}

} // namespace

SheetResult makeContactSheet(const QStringList& files, const QString& jpegPath,
                             const SheetOptions& options)
{
    QPromise<SheetResult> promise;
    promise.start();
    makeContactSheetTask(promise, files, jpegPath, options);
    promise.finish();
    return promise.future().result();
}

void makeContactSheetTask(QPromise<SheetResult>& promise, const QStringList& files,
                          const QString& jpegPath, const SheetOptions& options)
{
    SheetResult result;
    const int total = int(files.size());
    promise.setProgressRange(0, total);
    if (total == 0) {
        result.error = QStringLiteral("there are no pictures for the contact sheet");
        promise.addResult(result);
        return;
    }

    const QSize size = sheet::sheetSize(total);
    if (size.height() > MaxJpegSide) {
        // Found out now rather than after decoding thousands of pictures.
        result.error = QStringLiteral("%1 pictures make a contact sheet %2 pixels high; a JPEG "
                                      "can be at most %3 pixels high")
                           .arg(total)
                           .arg(size.height())
                           .arg(MaxJpegSide);
        promise.addResult(result);
        return;
    }
    Bitmap24 dib;
    if (!dib.create(size.width(), size.height())) {
        result.error = QStringLiteral("not enough memory for a contact sheet of %1 x %2 pixels")
                           .arg(size.width())
                           .arg(size.height());
        promise.addResult(result);
        return;
    }
    fillGrey(dib);
    uchar* const bits = dib.bits(); // taken here, before any worker runs
    const qsizetype stride = dib.bytesPerLine();

    std::vector<int> indexes(static_cast<size_t>(total));
    std::iota(indexes.begin(), indexes.end(), 0);
    std::vector<char> unreadable(size_t(total), 0); // one flag per file, written by its worker
    QMutex progressLock;
    int done = 0; // guarded by progressLock

    const QImage crossedOut = unreadableBox(); // made here: the workers only read it

    auto drawOne = [&](int i) {
        if (promise.isCanceled())
            return; // the rest of the list goes by without being read
        const QImage thumb = makeThumbnail(files.at(i));
        if (thumb.isNull())
            unreadable[size_t(i)] = 1;
        placeThumbnail(bits, stride, size, sheet::thumbnailOrigin(i),
                       thumb.isNull() ? crossedOut : thumb);
        // The count is taken under the lock so that it reaches the promise
        // in order: a listener never sees it go back.
        const QMutexLocker lock(&progressLock);
        promise.setProgressValue(++done);
    };

    QThreadPool* const pool = options.pool ? options.pool : QThreadPool::globalInstance();
    // Run from one of the pool's own threads (the window's worker), this
    // thread only waits: lend its place to a decoder meanwhile.
    const bool waitsInPool = pool->contains(QThread::currentThread());
    if (waitsInPool)
        pool->releaseThread();
    QtConcurrent::blockingMap(pool, indexes, drawOne);
    if (waitsInPool)
        pool->reserveThread();

    for (int i = 0; i < total; ++i) {
        if (unreadable[size_t(i)])
            result.unreadable.append(files.at(i));
    }
    if (promise.isCanceled()) {
        result.error = QStringLiteral("the contact sheet was cancelled");
        promise.addResult(result);
        return;
    }

    QString why;
    result.written = saveBitmapAsJpeg(dib, jpegPath, sheet::Quality, &why);
    if (!result.written)
        result.error = why;
    promise.addResult(result);
}
