// SPDX-License-Identifier: GPL-3.0-or-later

// The change pipeline with a desktop that only notes what it is handed: the
// job made from the settings and the screens, one change at a time, and the
// desktop's refusal carried back to whoever asked.

#include "core/wallpaper/wallpaperchanger.h"

#include "core/settings/settingsmodel.h"
#include "support/fixedclock.h"
#include "support/recordingdesktop.h"
#include "support/testfiles.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Desktop = RecordingDesktop;

class WallpaperChangerTest : public ::testing::Test
{
protected:
    WallpaperChangerTest()
        : paths(AppPaths::inFolder(dir.filePath(QStringLiteral("home")))),
          desktop(std::make_shared<Desktop>()),
          changer(&settings, paths, &clock, RecordingSetter::factory(desktop))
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

    // Starts a change and waits for its end; the finished signal's arguments,
    // the failure as the log words it.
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
        QList<QVariant> result = finished.first();
        result[1] = result[1].value<Failure>().logText();
        return result;
    }

    QString picturePath(const char* name, const QColor& colour)
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(writeFile(path, solidJpeg(QSize(400, 300), colour)));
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
    ASSERT_TRUE(changeTo(PictureSource::data(solidJpeg(QSize(300, 400), Qt::red),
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

    // The favourite is the last picture loaded for a change, also when the
    // desktop then refused it: here a downloaded one, saved from its bytes.
    ASSERT_TRUE(QFile::remove(paths.favouritesFolder + favourites().value(0)));
    desktop->refusal = QStringLiteral("no desktop to talk to");
    ASSERT_FALSE(changeTo(PictureSource::data(solidJpeg(QSize(300, 400), Qt::red),
                                              QStringLiteral("http://127.0.0.1/red.jpg")))
                     .value(0)
                     .toBool());
    EXPECT_EQ(changer.currentPictureName(), path) << "the desktop still shows the one before";
    ASSERT_TRUE(saveFavourite().value(0).toBool());
    ASSERT_EQ(favourite().size(), QSize(300, 400));
    EXPECT_TRUE(nearColour(favourite().pixel(150, 200), Qt::red, 24));

    // A picture that cannot be read replaces nothing.
    const QString broken = dir.filePath(QStringLiteral("broken.jpg"));
    ASSERT_TRUE(writeFile(broken, "not a picture"));
    ASSERT_FALSE(changeTo(PictureSource::file(broken)).value(0).toBool());
    ASSERT_TRUE(QFile::remove(paths.favouritesFolder + favourites().value(0)));
    ASSERT_TRUE(saveFavourite().value(0).toBool());
    EXPECT_EQ(favourite().size(), QSize(300, 400));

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

TEST_F(WallpaperChangerTest, TheLayoutPicksTheCanvasAndTheStyleAndOneScreenIsNeverSpanned)
{
    // The offscreen platform has one screen: "extend on dual screen" then
    // has nothing to span.
    ASSERT_EQ(QGuiApplication::screens().size(), 1);
    const QSize screen = QGuiApplication::primaryScreen()->size();
    const QSize own(300, 200);
    const QString path = dir.filePath(QStringLiteral("green.jpg"));
    ASSERT_TRUE(writeFile(path, solidJpeg(own, Qt::green)));
    const PictureSource local = PictureSource::file(path);
    const PictureSource net = PictureSource::data(solidJpeg(own, Qt::green),
                                                  QStringLiteral("http://127.0.0.1/green.jpg"));
    // The local source is fitted to the screen in every layout; a download
    // keeps its own size but in zoom, and the desktop places it.
    const struct
    {
        const char* name;
        const PictureSource& source;
        int layout;
        bool dual;
        QSize canvas;
        WallpaperStyle style;
    } cases[] = {
        {"local, centre", local, 0, false, screen, WallpaperStyle::Centre},
        {"local, tile", local, 1, true, screen, WallpaperStyle::Tile},
        {"local, fit", local, 2, false, screen, WallpaperStyle::Stretch},
        {"local, zoom", local, 3, true, screen, WallpaperStyle::Stretch},
        {"net, centre", net, 0, true, own, WallpaperStyle::Centre},
        {"net, tile", net, 1, false, own, WallpaperStyle::Tile},
        {"net, fit", net, 2, true, own, WallpaperStyle::Stretch},
        {"net, zoom", net, 3, false, screen, WallpaperStyle::Stretch},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings.setDesktopMode(c.layout);
        settings.setDualScreen(c.dual);
        ASSERT_TRUE(changeTo(c.source).value(0).toBool());
        const Desktop::Handed last = desktop->seen().constLast();
        EXPECT_EQ(last.picture.size(), c.canvas);
        EXPECT_EQ(QImage(bitmapPath(), "BMP").size(), c.canvas);
        EXPECT_TRUE(nearColour(last.picture.pixel(c.canvas.width() / 2, c.canvas.height() / 2),
                               Qt::green, 24));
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
    const QString session = QStringLiteral("XDG_CURRENT_DESKTOP=LXQt, XDG_SESSION_TYPE=x11");
    changer.setBackend(WallpaperBackend::Lxqt, session);
    desktop->refusal = QStringLiteral("`pcmanfm-qt --set-wallpaper` ended with exit status 1: "
                                      "no desktop to talk to");
    const QList<QVariant> result = changeTo(PictureSource::file(path));
    ASSERT_EQ(result.size(), 2);
    EXPECT_FALSE(result[0].toBool());
    // What was tried, for which desktop, then what it said.
    EXPECT_TRUE(result[1].toString().endsWith(u": lxqt (" + session + u"): " + desktop->refusal))
        << qPrintable(result[1].toString());
    EXPECT_EQ(changer.currentPictureName(), QString()) << "the desktop shows none of ours";
    EXPECT_TRUE(saveFavourite().value(0).toBool()) << "a refused picture was still loaded";

    // A picture that cannot be read never reaches the desktop, and says why.
    const QString broken = dir.filePath(QStringLiteral("broken.jpg"));
    ASSERT_TRUE(writeFile(broken, "not a picture"));
    const QList<QVariant> unread = changeTo(PictureSource::file(broken));
    ASSERT_EQ(unread.size(), 2);
    EXPECT_FALSE(unread[0].toBool());
    EXPECT_TRUE(unread[1].toString().contains(broken)) << qPrintable(unread[1].toString());
    EXPECT_EQ(desktop->seen().size(), 1);

    // No way at all for this desktop: the failure says what was detected.
    changer.setBackend(WallpaperBackend::None, QStringLiteral("XDG_CURRENT_DESKTOP=Unknown"));
    changer.setSetterFactory([](WallpaperBackend, WallpaperSetterOptions) { return nullptr; });
    const QList<QVariant> none = changeTo(PictureSource::file(path));
    ASSERT_EQ(none.size(), 2);
    EXPECT_FALSE(none[0].toBool());
    EXPECT_TRUE(none[1].toString().contains(u"XDG_CURRENT_DESKTOP=Unknown"))
        << qPrintable(none[1].toString());
}
