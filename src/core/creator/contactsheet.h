// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The contact sheet of a pack ("wlp_preview.jpg"): a thumbnail of each
// picture, five to a row, on a grey sheet 560 pixels wide, written as a JPEG
// of quality 85. Pictures are decoded at reduced size, a few at a time, so
// memory does not grow with their number.

#include <QList>
#include <QPoint>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>

class QLocale;
class QThreadPool;
template <typename T> class QPromise;

namespace sheet {

inline constexpr int Columns = 5;
inline constexpr int BoxWidth = 100;
inline constexpr int BoxHeight = 75;
inline constexpr int Gap = 10;
inline constexpr int SheetWidth = 560;
inline constexpr int Quality = 85;
inline constexpr int AskAbove = 500;               // more pictures than this: ask first
inline constexpr unsigned Background = 0xFFC0C0C0; // RGB 192, 192, 192

// R: the picture count divided by 5, rounded to the nearest whole number
// (halves to even), plus 1. Not always the rows needed: 3, 4, 5, 8, 9, 10 …
// pictures leave an empty last row.
int rowCount(int pictureCount);
// 560 × (85 R + 10).
QSize sheetSize(int pictureCount);
// Top-left corner of thumbnail i (from 0).
QPoint thumbnailOrigin(int index);
// Thumbnail size of a picture of that size: ratio above 1.33 (single
// precision) → 100 wide, else 75 high. Empty for an empty size.
QSizeF thumbnailSize(QSize picture);

// "3 of 120" (numbers grouped as "#,##0").
QString progressText(int done, int total, const QLocale& locale);

} // namespace sheet

struct SheetOptions
{
    // Where the pictures are decoded; null = the global pool (one thread per
    // core).
    QThreadPool* pool = nullptr;
};

struct SheetResult
{
    bool written = false;
    // Files of the list that could not be read as pictures, as they were given
    // and in list order: their boxes stay grey.
    QStringList unreadable;
    // Why nothing was written (empty list, cancelled, the JPEG could not be saved).
    QString error;
};

// Draws the sheet of `files` (full paths, in sheet order) and writes it
// atomically to `jpegPath`. An empty list writes nothing. Blocks until done.
SheetResult makeContactSheet(const QStringList& files, const QString& jpegPath,
                             const SheetOptions& options = {});

// The same as a task for QtConcurrent::run: the promise's progress counts
// the pictures finished (read or not) out of the list, and a cancelled
// promise stops at the next picture and writes nothing. Its one result is the
// SheetResult.
void makeContactSheetTask(QPromise<SheetResult>& promise, const QStringList& files,
                          const QString& jpegPath, const SheetOptions& options);
