// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/creator/contactsheet.h"

#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QFutureWatcher>
#include <QImage>
#include <QImageReader>
#include <QLocale>
#include <QPromise>
#include <QSignalSpy>
#include <QtConcurrent/QtConcurrentRun>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QColor Grey(192, 192, 192);

// A solid picture of that size and colour, saved in the format the name's
// extension says.
QString writePicture(const TempFolder& dir, const QString& name, QSize size, const QColor& colour)
{
    QImage img(size, QImage::Format_ARGB32);
    img.fill(colour);
    const QString path = dir.filePath(name);
    EXPECT_TRUE(img.save(path, nullptr, 95)) << qPrintable(path);
    return path;
}

// The sheet made through a promise of the caller's, as a worker makes it;
// the promise's future, finished.
QFuture<SheetResult> sheetThroughPromise(QPromise<SheetResult>& promise, const QStringList& files,
                                         const QString& out, const SheetOptions& options = {})
{
    promise.start();
    makeContactSheetTask(promise, files, out, options);
    promise.finish();
    return promise.future();
}

QImage readSheet(const QString& path)
{
    QImageReader reader(path);
    EXPECT_EQ(reader.format(), QByteArray("jpeg")) << qPrintable(path);
    return reader.read();
}

// The sheet went through JPEG at quality 85: compare with some slack, and
// stay a couple of pixels away from edges where colours bleed.
::testing::AssertionResult pixelIs(const QImage& sheet, int x, int y, const QColor& colour)
{
    const QRgb p = sheet.pixel(x, y);
    if (nearColour(p, colour, 28))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pixel (" << x << ", " << y << ") is " << qRed(p) << "," << qGreen(p) << ","
           << qBlue(p) << ", expected " << colour.red() << "," << colour.green() << ","
           << colour.blue();
}

// Checks the thumbnail at `origin` is `size` pixels of `colour`, top-left in
// its box, with the rest of the box grey.
void expectThumbnail(const QImage& sheet, QPoint origin, QSize size, const QColor& colour)
{
    SCOPED_TRACE(::testing::Message() << "thumbnail at (" << origin.x() << ", " << origin.y()
                                      << ") of " << size.width() << " x " << size.height());
    const int x0 = origin.x(), y0 = origin.y();
    const int x1 = x0 + size.width() - 1, y1 = y0 + size.height() - 1; // last pixels drawn
    const int m = 2;
    // Its four corners, just inside.
    EXPECT_TRUE(pixelIs(sheet, x0 + m, y0 + m, colour));
    EXPECT_TRUE(pixelIs(sheet, x1 - m, y0 + m, colour));
    EXPECT_TRUE(pixelIs(sheet, x0 + m, y1 - m, colour));
    EXPECT_TRUE(pixelIs(sheet, x1 - m, y1 - m, colour));
    // The gap above and left of the box.
    EXPECT_TRUE(pixelIs(sheet, x0 - 3 - m, y0 + m, Grey));
    EXPECT_TRUE(pixelIs(sheet, x0 + m, y0 - 3 - m, Grey));
    // Just outside the thumbnail, inside its box.
    const bool narrow = size.width() < sheet::BoxWidth - 2 * m - 1;
    const bool low = size.height() < sheet::BoxHeight - 2 * m - 1;
    if (narrow) {
        EXPECT_TRUE(pixelIs(sheet, x1 + 1 + m, y0 + m, Grey));
    }
    if (low) {
        EXPECT_TRUE(pixelIs(sheet, x0 + m, y1 + 1 + m, Grey));
    }
    // The box's far corner.
    if (narrow || low) {
        EXPECT_TRUE(
            pixelIs(sheet, x0 + sheet::BoxWidth - 1 - m, y0 + sheet::BoxHeight - 1 - m, Grey));
    }
}

void expectEmptyBox(const QImage& sheet, int index)
{
    const QPoint o = sheet::thumbnailOrigin(index);
    SCOPED_TRACE(::testing::Message() << "empty box " << index);
    for (const QPoint& p : {QPoint(1, 1), QPoint(50, 37), QPoint(98, 73)})
        EXPECT_TRUE(pixelIs(sheet, o.x() + p.x(), o.y() + p.y(), Grey));
}

} // namespace

TEST(ContactSheetGeometry, RowsAndSheetSize)
{
    // count / 5 rounded to nearest, plus one: a remainder of 3 or 4 rounds up,
    // so 3, 4, 5, 8, 9, 10 … pictures end with an empty row.
    const int rows[] = {1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3};
    for (int n = 0; n <= 12; ++n) {
        EXPECT_EQ(sheet::rowCount(n), rows[n]) << n;
        EXPECT_EQ(sheet::sheetSize(n), QSize(560, 85 * rows[n] + 10)) << n;
    }
    EXPECT_EQ(sheet::rowCount(500), 101);
    EXPECT_EQ(sheet::rowCount(503), 102);
    EXPECT_EQ(sheet::sheetSize(1), QSize(560, 95));
    EXPECT_EQ(sheet::sheetSize(5), QSize(560, 180));
    EXPECT_EQ(sheet::sheetSize(7), QSize(560, 180));

    const struct
    {
        int index;
        QPoint origin;
    } origins[] = {{0, {10, 10}}, {1, {120, 10}}, {4, {450, 10}},
                   {5, {10, 95}}, {6, {120, 95}}, {14, {450, 180}}};
    for (const auto& c : origins)
        EXPECT_EQ(sheet::thumbnailOrigin(c.index), c.origin) << c.index;
}

TEST(ContactSheetGeometry, ThumbnailSizeKeepsTheRatio)
{
    const struct
    {
        QSize picture;
        QSizeF thumb;
    } cases[] = {
        {{600, 800}, {56.25, 75}},    // portrait
        {{800, 200}, {100, 25}},      // panorama 4:1
        {{1920, 1080}, {100, 56.25}}, // 16:9
        {{100, 100}, {75, 75}},       // square
        {{1330, 1000}, {99.75, 75}},  // 1.33 itself is not above the threshold
        {{1, 4000}, {75.0 / 4000, 75}},
    };
    for (const auto& c : cases) {
        const QSizeF t = sheet::thumbnailSize(c.picture);
        EXPECT_NEAR(t.width(), c.thumb.width(), 1e-4)
            << c.picture.width() << "x" << c.picture.height();
        EXPECT_NEAR(t.height(), c.thumb.height(), 1e-4)
            << c.picture.width() << "x" << c.picture.height();
    }
    // Exactly 4:3 is above 1.33 in single precision: it fills the box.
    const QSizeF fourThirds = sheet::thumbnailSize(QSize(640, 480));
    EXPECT_EQ(fourThirds.width(), 100);
    EXPECT_NEAR(fourThirds.height(), 75, 1e-4);
    EXPECT_TRUE(sheet::thumbnailSize(QSize(0, 10)).isEmpty());
    EXPECT_TRUE(sheet::thumbnailSize(QSize()).isEmpty());
}

TEST(ContactSheetGeometry, ProgressText)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale italian(QLocale::Italian, QLocale::Italy);
    EXPECT_EQ(sheet::progressText(3, 120, english), QStringLiteral("3 of 120"));
    EXPECT_EQ(sheet::progressText(999, 1000, english), QStringLiteral("999 of 1,000"));
    EXPECT_EQ(sheet::progressText(1234, 12345, italian), QStringLiteral("1.234 of 12.345"));
}

// Sheets of 1, 5 and 7 pictures of different shapes, each picture its own
// colour so a thumbnail in the wrong box shows.
TEST(ContactSheet, ThumbnailsSitTopLeftInTheirBoxes)
{
    struct Picture
    {
        QSize size;
        QColor colour;
        QSize thumb;
    };
    const Picture fourThirds{{640, 480}, QColor(200, 30, 30), {100, 75}};
    const Picture portrait{{600, 800}, QColor(30, 150, 30), {56, 75}};
    const Picture panorama{{800, 200}, QColor(30, 30, 200), {100, 25}};
    const Picture wide{{1920, 1080}, QColor(0, 0, 0), {100, 56}};
    const Picture square{{300, 300}, QColor(255, 255, 255), {75, 75}};
    const Picture big{{3000, 2000}, QColor(240, 220, 0), {100, 67}};
    const Picture tall{{200, 1000}, QColor(120, 0, 120), {15, 75}};

    const struct
    {
        const char* name;
        std::vector<Picture> pictures;
        QSize sheetSize;
    } cases[] = {
        {"one", {portrait}, {560, 95}},
        {"five", {fourThirds, portrait, panorama, wide, square}, {560, 180}},
        {"seven", {fourThirds, portrait, panorama, wide, square, big, tall}, {560, 180}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        QStringList files;
        for (size_t i = 0; i < c.pictures.size(); ++i)
            files << writePicture(dir, QStringLiteral("p%1.jpg").arg(i), c.pictures[i].size,
                                  c.pictures[i].colour);
        const QString out = dir.filePath(QStringLiteral("wlp_preview.jpg"));
        const SheetResult r = makeContactSheet(files, out);
        ASSERT_TRUE(r.written) << qPrintable(r.error);
        EXPECT_TRUE(r.unreadable.isEmpty());
        EXPECT_TRUE(r.error.isEmpty());

        const QImage sheet = readSheet(out);
        ASSERT_EQ(sheet.size(), c.sheetSize);
        for (size_t i = 0; i < c.pictures.size(); ++i)
            expectThumbnail(sheet, sheet::thumbnailOrigin(int(i)), c.pictures[i].thumb,
                            c.pictures[i].colour);
        for (int i = int(c.pictures.size()); i < 5 * sheet::rowCount(int(c.pictures.size())); ++i)
            expectEmptyBox(sheet, i);
        // The right margin: 10 pixels after the fifth column.
        EXPECT_TRUE(pixelIs(sheet, 557, 40, Grey));
    }
}

TEST(ContactSheet, FilesThatAreNotPicturesShowACrossedOutBox)
{
    TempFolder dir;
    const QColor red(200, 30, 30);
    QStringList files;
    files << writePicture(dir, QStringLiteral("a.jpg"), {400, 300}, red);
    files << dir.filePath(QStringLiteral("b.doc"));
    ASSERT_TRUE(writeFile(files.last(), "not a picture at all\r\n"));
    files << dir.filePath(QStringLiteral("c.jpg")); // empty file with a picture's name
    ASSERT_TRUE(writeFile(files.last(), QByteArray()));
    files << dir.filePath(QStringLiteral("d.jpg")); // a JPEG cut after its first bytes
    ASSERT_TRUE(writeFile(files.last(), readFile(files.first()).left(20)));
    files << writePicture(dir, QStringLiteral("e.png"), {400, 300}, Qt::transparent);
    files << writePicture(dir, QStringLiteral("f.png"), {400, 300}, red);

    const QString out = dir.filePath(QStringLiteral("sheet.jpg"));
    const SheetResult r = makeContactSheet(files, out);
    ASSERT_TRUE(r.written) << qPrintable(r.error);
    EXPECT_EQ(r.unreadable, QStringList({files[1], files[2], files[3]}));

    const QImage sheet = readSheet(out);
    ASSERT_EQ(sheet.size(), QSize(560, 180));
    expectThumbnail(sheet, sheet::thumbnailOrigin(0), {100, 75}, red);
    // The box of a file that cannot be read stands out from the sheet's grey:
    // dark, with a light cross through its middle.
    const QColor dark(96, 96, 96);
    const QColor light(224, 224, 224);
    for (int i : {1, 2, 3}) {
        SCOPED_TRACE(::testing::Message() << "unreadable box " << i);
        const QPoint o = sheet::thumbnailOrigin(i);
        for (const QPoint& p : {QPoint(1, 1), QPoint(50, 10), QPoint(98, 73)})
            EXPECT_TRUE(pixelIs(sheet, o.x() + p.x(), o.y() + p.y(), dark));
        EXPECT_TRUE(pixelIs(sheet, o.x() + 50, o.y() + 37, light));
    }
    expectEmptyBox(sheet, 4); // transparent: the grey shows through
    expectThumbnail(sheet, sheet::thumbnailOrigin(5), {100, 75}, red);
}

// However many threads decode, and from wherever the sheet is started, it
// comes out the same, and its progress counts every picture once, the
// unreadable one included, never going back.
TEST(ContactSheet, SameSheetWhateverTheThreadCount)
{
    TempFolder dir;
    QStringList files;
    for (int i = 0; i < 13; ++i)
        files << writePicture(dir, QStringLiteral("p%1.jpg").arg(i, 2, 10, QChar(u'0')),
                              i % 3 ? QSize(640, 360 + 40 * i) : QSize(300 + 20 * i, 500),
                              QColor::fromHsv(i * 27, 200, 220));
    files.insert(4, dir.filePath(QStringLiteral("missing.jpg")));

    const struct
    {
        int threads;
        bool startedInThePool; // by one of the decoding pool's own threads
    } cases[] = {{1, false}, {2, false}, {5, false}, {40, false}, {1, true}, {2, true}};
    QByteArray reference;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.threads << " threads"
                                          << (c.startedInThePool ? ", started in the pool" : ""));
        QThreadPool pool;
        pool.setMaxThreadCount(c.threads);
        SheetOptions options;
        options.pool = &pool;
        const QString out =
            dir.filePath(QStringLiteral("sheet%1%2.jpg").arg(c.threads).arg(c.startedInThePool));

        QFutureWatcher<SheetResult> watcher;
        std::vector<int> seen;
        QObject::connect(&watcher, &QFutureWatcherBase::progressValueChanged,
                         [&](int done) { seen.push_back(done); });
        QSignalSpy finished(&watcher, &QFutureWatcherBase::finished);
        watcher.setFuture(c.startedInThePool
                              ? QtConcurrent::run(&pool, &makeContactSheetTask, files, out, options)
                              : QtConcurrent::run(&makeContactSheetTask, files, out, options));
        ASSERT_TRUE(finished.wait(30000));

        const SheetResult r = watcher.result();
        ASSERT_TRUE(r.written) << qPrintable(r.error);
        EXPECT_EQ(r.unreadable, QStringList{files[4]});
        EXPECT_EQ(watcher.progressMaximum(), 14);
        EXPECT_EQ(watcher.progressValue(), 14);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back(), 14);
        EXPECT_TRUE(std::adjacent_find(seen.begin(), seen.end(), std::greater_equal<int>()) ==
                    seen.end())
            << "progress went back or repeated";
        pool.waitForDone();
        EXPECT_EQ(pool.activeThreadCount(), 0) << "the pool's threads are all given back";

        const QByteArray bytes = readFile(out);
        if (reference.isEmpty())
            reference = bytes;
        else
            EXPECT_TRUE(bytes == reference) << "the sheet differs from the one-thread sheet";
    }
}

TEST(ContactSheet, ReplacesAnExistingSheet)
{
    TempFolder dir;
    const QString out = dir.filePath(QStringLiteral("wlp_preview.jpg"));
    ASSERT_TRUE(writeFile(out, QByteArray(100000, 'x')));
    const QStringList files{writePicture(dir, QStringLiteral("a.jpg"), {400, 300}, Qt::black)};
    const SheetResult r = makeContactSheet(files, out);
    ASSERT_TRUE(r.written) << qPrintable(r.error);
    EXPECT_EQ(readSheet(out).size(), QSize(560, 95));
    // Nothing else is left in the folder: no bitmap, no temporary file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              QStringList({QStringLiteral("a.jpg"), QStringLiteral("wlp_preview.jpg")}));
}

TEST(ContactSheet, NothingIsWrittenWhenItCannotOrNeedNot)
{
    TempFolder dir;
    const QStringList files{writePicture(dir, QStringLiteral("a.jpg"), {400, 300}, Qt::black),
                            writePicture(dir, QStringLiteral("b.jpg"), {400, 300}, Qt::white),
                            writePicture(dir, QStringLiteral("c.jpg"), {400, 300}, Qt::black)};

    // An empty list.
    {
        const QString out = dir.filePath(QStringLiteral("empty.jpg"));
        const SheetResult r = makeContactSheet({}, out);
        EXPECT_FALSE(r.written);
        EXPECT_FALSE(r.error.isEmpty());
        EXPECT_FALSE(QFile::exists(out));
    }
    // A folder that cannot exist: its parent is a regular file (root could
    // write into a read-only folder).
    {
        const QString out = files[0] + QStringLiteral("/wlp_preview.jpg");
        const SheetResult r = makeContactSheet(files, out);
        EXPECT_FALSE(r.written);
        EXPECT_TRUE(r.error.contains(out)) << qPrintable(r.error);
        EXPECT_GT(r.error.size(), out.size() + 12)
            << "the system's reason: " << qPrintable(r.error);
        EXPECT_FALSE(QFile::exists(out));
        EXPECT_EQ(readFile(files[0]).left(2), QByteArray("\xFF\xD8")); // the picture is intact
    }
    // Cancelled while the second file is read (a pipe that waits for the
    // test): the old sheet stays as it was.
    {
        const QString out = dir.filePath(QStringLiteral("cancelled.jpg"));
        ASSERT_TRUE(writeFile(out, "old sheet"));
        const QByteArray pipe = QFile::encodeName(dir.filePath(QStringLiteral("pipe.jpg")));
        ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);
        QThreadPool pool;
        pool.setMaxThreadCount(1);
        SheetOptions options;
        options.pool = &pool;
        QFuture<SheetResult> future = QtConcurrent::run(
            &makeContactSheetTask, QStringList{files[0], QFile::decodeName(pipe), files[2]}, out,
            options);
        EXPECT_TRUE(waitUntil([&] { return future.progressValue() == 1; }));
        future.cancel();
        // The reader waits in open() for a writer: come and go.
        int writer = -1;
        ASSERT_TRUE(waitUntil(
            [&] { return (writer = ::open(pipe.constData(), O_WRONLY | O_NONBLOCK)) >= 0; }));
        ::close(writer);
        future.waitForFinished();
        EXPECT_EQ(future.resultCount(), 0);
        EXPECT_EQ(readFile(out), QByteArray("old sheet"));
        ASSERT_TRUE(QFile::remove(QFile::decodeName(pipe)));
    }
    // Cancelled before it starts.
    {
        const QString out = dir.filePath(QStringLiteral("never.jpg"));
        QPromise<SheetResult> promise;
        promise.future().cancel();
        const QFuture<SheetResult> future = sheetThroughPromise(promise, files, out);
        EXPECT_EQ(future.progressValue(), 0);
        EXPECT_FALSE(QFile::exists(out));
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              QStringList({QStringLiteral("a.jpg"), QStringLiteral("b.jpg"),
                           QStringLiteral("c.jpg"), QStringLiteral("cancelled.jpg")}));
}

// A JPEG is at most 65,500 pixels high: more pictures than fit are refused
// before any is read.
TEST(ContactSheet, AsManyPicturesAsAJpegCanHold)
{
    TempFolder dir;
    const QStringList files{writePicture(dir, QStringLiteral("a.jpg"), {400, 300}, Qt::black)};
    const QString out = dir.filePath(QStringLiteral("huge.jpg"));
    QStringList many;
    for (int i = 0; i < 3848; ++i) // R = 771: 65,545 pixels high
        many << files[0];
    QPromise<SheetResult> promise;
    const QFuture<SheetResult> refused = sheetThroughPromise(promise, many, out);
    const SheetResult r = refused.result();
    EXPECT_FALSE(r.written);
    EXPECT_TRUE(r.error.contains(QStringLiteral("65545"))) << qPrintable(r.error);
    EXPECT_EQ(refused.progressValue(), 0);
    EXPECT_FALSE(QFile::exists(out));

    // One fewer still fits (none of them exists: only the size matters here).
    QStringList most;
    for (int i = 0; i < 3847; ++i)
        most << dir.filePath(QStringLiteral("missing%1.jpg").arg(i));
    const SheetResult fits = makeContactSheet(most, out);
    ASSERT_TRUE(fits.written) << qPrintable(fits.error);
    EXPECT_EQ(fits.unreadable.size(), 3847);
    EXPECT_EQ(QImageReader(out).size(), QSize(560, 65460));
}
