// The change pipeline with a desktop that only notes what it is handed: the
// job made from the settings and the screens, one change at a time, and the
// desktop's refusal carried back to whoever asked.

#include "core/wallpaper/wallpaperchanger.h"

#include "core/settings/settingsmodel.h"
#include "support/fixedclock.h"
#include "support/testfiles.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QScreen>
#include <QSemaphore>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

// What the recording setters share with the test. They run on the change's
// worker; the test reads after the change has finished.
struct Desktop
{
    struct Handed
    {
        WallpaperBackend backend;
        QString file;
        QImage picture;
        WallpaperStyle style;
        bool spanned;
        WallpaperSetterOptions options;
    };

    QMutex mutex;
    QList<Handed> handed;
    QString refusal;                // when set, the desktop refuses with this
    std::atomic<bool> hold = false; // when set, a setter waits for `release` once inside
    QSemaphore entered;             // one per setter that has been reached
    QSemaphore release;

    QList<Handed> seen()
    {
        QMutexLocker lock(&mutex);
        return handed;
    }
};

class RecordingSetter : public WallpaperSetter
{
public:
    RecordingSetter(WallpaperBackend backend, WallpaperSetterOptions options,
                    std::shared_ptr<Desktop> desktop)
        : WallpaperSetter(std::move(options)), m_backend(backend), m_desktop(std::move(desktop))
    {
    }
    WallpaperBackend backend() const override { return m_backend; }

protected:
    bool apply(const Request& request, QString* error) override
    {
        m_desktop->entered.release();
        if (m_desktop->hold)
            m_desktop->release.acquire();
        QMutexLocker lock(&m_desktop->mutex);
        m_desktop->handed.append(
            {m_backend, request.file, request.picture, request.style, request.spanned, options()});
        if (m_desktop->refusal.isEmpty())
            return true;
        return fail(error, m_desktop->refusal);
    }
    // The file as the changer wrote it, not a copy.
    bool wantsFreshName() const override { return false; }

private:
    WallpaperBackend m_backend;
    std::shared_ptr<Desktop> m_desktop;
};

QByteArray jpegOf(QSize size, const QColor& colour)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", 95);
    return bytes;
}

class WallpaperChangerTest : public ::testing::Test
{
protected:
    WallpaperChangerTest()
        : paths(AppPaths::inFolder(dir.filePath(QStringLiteral("home")))),
          desktop(std::make_shared<Desktop>()),
          changer(&settings, paths, &clock,
                  [d = desktop](WallpaperBackend backend, WallpaperSetterOptions options) {
                      return std::make_unique<RecordingSetter>(backend, std::move(options), d);
                  })
    {
        paths.ensureAppFolder();
        changer.setBackend(WallpaperBackend::Lxqt);
    }
    ~WallpaperChangerTest() override
    {
        // A test that failed while a setter was held must not leave the
        // changer waiting for it for ever.
        desktop->hold = false;
        desktop->release.release(8);
    }

    // Starts a change and waits for its end; the finished signal's arguments.
    QList<QVariant> changeTo(const PictureSource& picture)
    {
        QSignalSpy finished(&changer, &WallpaperChanger::finished);
        if (!changer.change(picture)) {
            ADD_FAILURE() << "the change was refused";
            return {};
        }
        if (!waitUntil([&] { return finished.count() > 0; })) {
            ADD_FAILURE() << "the change did not finish";
            return {};
        }
        return finished.first();
    }

    QString picturePath(const char* name, const QColor& colour)
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(writeFile(path, jpegOf(QSize(400, 300), colour)));
        return path;
    }

    QString bitmapPath() const { return paths.appFolder + QStringLiteral("FromNET.bmp"); }

    // Asks for the favourite of the current wallpaper and waits for the
    // answer; favouriteSaved's arguments.
    QList<QVariant> saveFavourite()
    {
        QSignalSpy saved(&changer, &WallpaperChanger::favouriteSaved);
        changer.saveCurrentFavourite();
        if (!waitUntil([&] { return saved.count() > 0; })) {
            ADD_FAILURE() << "no answer to the favourite";
            return {};
        }
        return saved.first();
    }

    // The favourites written so far; every save is named by the fixed clock.
    QStringList favourites() const { return QDir(paths.favouritesFolder).entryList(QDir::Files); }
    QImage favourite() const
    {
        return QImage(paths.favouritesFolder + QStringLiteral("Parvela_Best_20260501120000.jpg"));
    }

    TempFolder dir;
    SettingsModel settings;
    FixedClock clock{QDateTime(QDate(2026, 5, 1), QTime(12, 0, 0))};
    AppPaths paths;
    std::shared_ptr<Desktop> desktop;
    WallpaperChanger changer;
};

} // namespace

TEST_F(WallpaperChangerTest, AChangeWritesTheBitmapAndHandsItToTheDesktop)
{
    const QSize screen = QGuiApplication::primaryScreen()->size();
    QSignalSpy started(&changer, &WallpaperChanger::started);
    const QString path = picturePath("blue.jpg", Qt::blue);

    const QList<QVariant> result = changeTo(PictureSource::file(path));
    ASSERT_EQ(result.size(), 2);
    EXPECT_TRUE(result[0].toBool()) << qPrintable(result[1].toString());
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(started.first().first().toString(), path);

    const QImage written(bitmapPath(), "BMP");
    ASSERT_EQ(written.size(), screen) << "the canvas is the primary screen";
    EXPECT_TRUE(nearColour(written.pixel(screen.width() / 2, screen.height() / 2), Qt::blue, 24));
    const QList<Desktop::Handed> handed = desktop->seen();
    ASSERT_EQ(handed.size(), 1);
    EXPECT_EQ(handed[0].backend, WallpaperBackend::Lxqt);
    EXPECT_EQ(handed[0].file, bitmapPath());
    EXPECT_EQ(handed[0].picture.convertToFormat(QImage::Format_RGB32),
              written.convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(handed[0].options.copyFolder, paths.appFolder + QStringLiteral("desktop/"));
    ASSERT_EQ(handed[0].options.monitors.size(), QGuiApplication::screens().size());
    const QScreen* first = QGuiApplication::screens().first();
    EXPECT_EQ(handed[0].options.monitors[0].name, first->name());
    EXPECT_EQ(handed[0].options.monitors[0].geometry.size(),
              first->geometry().size() * first->devicePixelRatio());

    // A picture already in memory takes the same road.
    ASSERT_TRUE(changeTo(PictureSource::data(jpegOf(QSize(300, 400), Qt::red),
                                             QStringLiteral("http://127.0.0.1/red.jpg")))
                    .value(0)
                    .toBool());
    EXPECT_TRUE(nearColour(
        QImage(bitmapPath(), "BMP").pixel(screen.width() / 2, screen.height() / 2), Qt::red, 24));
}

TEST_F(WallpaperChangerTest, TheFavouriteIsThePictureOfTheLastChangeAtItsOwnSize)
{
    EXPECT_FALSE(saveFavourite().value(0).toBool()) << "no change yet";
    EXPECT_EQ(favourites(), QStringList());

    // Twice the screen: the change decodes it at half its size.
    const QSize big = QGuiApplication::primaryScreen()->size() * 2;
    QImage halves(big, QImage::Format_RGB32);
    halves.fill(Qt::green);
    {
        QPainter p(&halves);
        p.fillRect(0, 0, big.width() / 2, big.height(), Qt::blue);
    }
    const QString path = dir.filePath(QStringLiteral("halves.jpg"));
    ASSERT_TRUE(halves.save(path, "JPEG", 95));
    ASSERT_TRUE(changeTo(PictureSource::file(path)).value(0).toBool());
    const QList<QVariant> saved = saveFavourite();
    ASSERT_TRUE(saved.value(0).toBool()) << qPrintable(saved.value(1).toString());
    EXPECT_EQ(favourites(), QStringList{QStringLiteral("Parvela_Best_20260501120000.jpg")});
    ASSERT_EQ(favourite().size(), big);
    EXPECT_TRUE(nearColour(favourite().pixel(8, big.height() / 2), Qt::blue, 24));
    EXPECT_TRUE(nearColour(favourite().pixel(big.width() - 8, big.height() / 2), Qt::green, 24));

    // A downloaded picture is saved from its bytes; a later refused change
    // leaves it the favourite.
    ASSERT_TRUE(changeTo(PictureSource::data(jpegOf(QSize(300, 400), Qt::red),
                                             QStringLiteral("http://127.0.0.1/red.jpg")))
                    .value(0)
                    .toBool());
    desktop->refusal = QStringLiteral("no desktop to talk to");
    ASSERT_FALSE(changeTo(PictureSource::file(path)).value(0).toBool());
    ASSERT_TRUE(saveFavourite().value(0).toBool());
    ASSERT_EQ(favourite().size(), QSize(300, 400));
    EXPECT_TRUE(nearColour(favourite().pixel(150, 200), Qt::red, 24));

    // The file of the current wallpaper removed since: nothing is saved, and
    // the answer says why.
    desktop->refusal.clear();
    ASSERT_TRUE(changeTo(PictureSource::file(path)).value(0).toBool());
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::remove(paths.favouritesFolder + favourites().value(0)));
    const QList<QVariant> missing = saveFavourite();
    ASSERT_EQ(missing.size(), 2);
    EXPECT_FALSE(missing[0].toBool());
    EXPECT_TRUE(missing[1].toString().contains(path)) << qPrintable(missing[1].toString());
    EXPECT_EQ(favourites(), QStringList());
}

TEST_F(WallpaperChangerTest, TheLayoutPicksTheDesktopStyleAndOneScreenIsNeverSpanned)
{
    // The offscreen platform has one screen: "extend on dual screen" then
    // has nothing to span.
    ASSERT_EQ(QGuiApplication::screens().size(), 1);
    const QString path = picturePath("green.jpg", Qt::green);
    const struct
    {
        int layout;
        bool dual;
        WallpaperStyle style;
    } cases[] = {
        {0, false, WallpaperStyle::Centre},
        {1, false, WallpaperStyle::Tile},
        {2, true, WallpaperStyle::Stretch},
        {3, false, WallpaperStyle::Stretch}, // zoom is composed, then stretched
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        settings.setDesktopMode(c.layout);
        settings.setDualScreen(c.dual);
        ASSERT_TRUE(changeTo(PictureSource::file(path)).value(0).toBool());
        const Desktop::Handed last = desktop->seen().constLast();
        EXPECT_EQ(last.style, c.style);
        EXPECT_FALSE(last.spanned);
    }
}

TEST_F(WallpaperChangerTest, ARequestDuringAChangeIsRefusedAndAnExitWaitsForItsEnd)
{
    const QString first = picturePath("first.jpg", Qt::yellow);
    const QString second = picturePath("second.jpg", Qt::magenta);
    QSignalSpy started(&changer, &WallpaperChanger::started);
    QSignalSpy finished(&changer, &WallpaperChanger::finished);
    QSignalSpy exitDue(&changer, &WallpaperChanger::deferredExitDue);
    EXPECT_FALSE(changer.deferExit()) << "nothing to wait for";

    desktop->hold = true;
    ASSERT_TRUE(changer.change(PictureSource::file(first)));
    // The worker is inside the desktop's setter, and the event loop has run.
    ASSERT_TRUE(waitUntil([&] { return desktop->entered.tryAcquire(); }));
    EXPECT_TRUE(changer.isChanging());
    QString refusal;
    EXPECT_FALSE(changer.change(PictureSource::file(second), false, &refusal));
    EXPECT_TRUE(refusal.contains(first)) << qPrintable(refusal);
    EXPECT_TRUE(changer.deferExit());
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(exitDue.count(), 0);

    desktop->release.release();
    ASSERT_TRUE(waitUntil([&] { return finished.count() > 0; }));
    EXPECT_FALSE(changer.isChanging());
    EXPECT_EQ(exitDue.count(), 1);
    const QList<Desktop::Handed> handed = desktop->seen();
    ASSERT_EQ(handed.size(), 1) << "the refused request reached the desktop";
    EXPECT_TRUE(nearColour(
        handed[0].picture.pixel(handed[0].picture.width() / 2, handed[0].picture.height() / 2),
        Qt::yellow, 24));

    // Once it is over, the next request goes through, and the exit is not
    // announced twice.
    desktop->hold = false;
    ASSERT_TRUE(changeTo(PictureSource::file(second)).value(0).toBool());
    EXPECT_EQ(desktop->seen().size(), 2);
    EXPECT_EQ(exitDue.count(), 1);
}

TEST_F(WallpaperChangerTest, TheDesktopsReasonForARefusalReachesTheEnd)
{
    const QString path = picturePath("refused.jpg", Qt::cyan);
    desktop->refusal = QStringLiteral("`pcmanfm-qt --set-wallpaper` ended with exit status 1: "
                                      "no desktop to talk to");
    const QList<QVariant> result = changeTo(PictureSource::file(path));
    ASSERT_EQ(result.size(), 2);
    EXPECT_FALSE(result[0].toBool());
    EXPECT_EQ(result[1].toString(), desktop->refusal);
    EXPECT_FALSE(saveFavourite().value(0).toBool()) << "a refused picture is no favourite";

    // A picture that cannot be read never reaches the desktop, and says why.
    const QString broken = dir.filePath(QStringLiteral("broken.jpg"));
    ASSERT_TRUE(writeFile(broken, "not a picture"));
    const QList<QVariant> unread = changeTo(PictureSource::file(broken));
    ASSERT_EQ(unread.size(), 2);
    EXPECT_FALSE(unread[0].toBool());
    EXPECT_TRUE(unread[1].toString().contains(broken)) << qPrintable(unread[1].toString());
    EXPECT_EQ(desktop->seen().size(), 1);
}
