// SPDX-License-Identifier: GPL-3.0-or-later

// "Change now" and the double-click on a row, without widgets: which picture
// of the local or the net list goes to the change pipeline (a recording one,
// or the real road against a server on 127.0.0.1), what a request during a
// change leaves alone, and that each change tells of its end once.

#include "core/change/picturechanger.h"

#include "core/change/localchangesource.h"
#include "core/change/netchangesource.h"
#include "core/library/imagelistmodel.h"
#include "core/net/netchange.h"
#include "core/packs/netlists.h"
#include "core/settings/settingsmodel.h"
#include "core/wallpaper/wallpaperchanger.h"
#include "support/fixedclock.h"
#include "support/httptestserver.h"
#include "support/recordingdesktop.h"
#include "support/testfiles.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QSet>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

class Changes : public ::testing::Test
{
protected:
    Changes()
    {
        paths.ensureAppFolder();
        manager.setProxy(QNetworkProxy::NoProxy);
        changer.setBackend(WallpaperBackend::Lxqt);
    }

    // The local list of n pictures, or the net list of n pictures with the
    // internet chosen; in list order or at random.
    void useLocal(int n, bool random)
    {
        QStringList files;
        for (int i = 1; i <= n; ++i)
            files.append(dir.filePath(QStringLiteral("pics/%1.jpg").arg(i)));
        images.setPaths(files);
        settings.setFromTheNet(false);
        settings.setRandom(random);
    }
    void useNet(int n, bool random, const QString& base = QStringLiteral("http://127.0.0.1:9/"))
    {
        std::vector<NetPicture> pictures;
        for (int i = 1; i <= n; ++i)
            pictures.push_back({base + QStringLiteral("%1.jpg").arg(i), QStringLiteral("1 KB"),
                                QStringLiteral("pack.wlp")});
        net.setPictures(std::move(pictures));
        settings.setFromTheNet(true);
        settings.setRandom(random);
    }

    // The pipeline records the rows it is handed and accepts them; each
    // change then runs until endChange().
    void recordChanges()
    {
        pictures.setPipeline([this](ChangeSource& source, int row, bool) {
            handed.append({&source, row});
            return true;
        });
    }
    void endChange(bool ok = true, const Failure& failure = {})
    {
        ChangeSource* source = handed.isEmpty() ? &localSource : handed.back().first;
        Q_EMIT source->changeEnded(ok, failure);
    }
    // Changes now, as often as asked, each ended before the next.
    void changeNow(int times)
    {
        for (int i = 0; i < times; ++i) {
            EXPECT_TRUE(pictures.changeNow());
            endChange();
        }
    }
    QList<int> rows() const
    {
        QList<int> out;
        for (const auto& change : handed)
            out.append(change.second);
        return out;
    }

    TempFolder dir;
    AppPaths paths = AppPaths::inFolder(dir.filePath(QStringLiteral("home")));
    FixedClock clock{QDateTime(QDate(2026, 12, 13), QTime(8, 30, 0))};
    SettingsModel settings;
    std::shared_ptr<RecordingDesktop> desktop = std::make_shared<RecordingDesktop>();
    QNetworkAccessManager manager;
    WallpaperChanger changer{&settings, paths, &clock, RecordingSetter::factory(desktop)};
    NetWallpaperChange netChange{&changer, &settings, paths, &clock, &manager};
    ImageListModel images;
    NetImageListModel net;
    LocalChangeSource localSource{&images, &changer};
    NetChangeSource netSource{&net, &netChange};
    PictureChanger pictures{&settings, &localSource, &netSource};
    QList<QPair<ChangeSource*, int>> handed;
};

} // namespace

TEST_F(Changes, TheSettingsChooseTheListAndAnEmptyListChangesNothing)
{
    recordChanges();
    useLocal(3, false);
    useNet(3, false);
    settings.setFromTheNet(false);
    EXPECT_EQ(&pictures.currentSource(), &localSource);
    QSignalSpy chosen(&pictures, &PictureChanger::pictureChosen);
    changeNow(3); // a fresh list: in list order from its first picture
    settings.setFromTheNet(true);
    EXPECT_EQ(&pictures.currentSource(), &netSource);
    changeNow(1);
    ASSERT_EQ(handed.size(), 4);
    EXPECT_EQ(rows(), (QList<int>{1, 2, 0, 1}));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(handed[i].first, i < 3 ? static_cast<ChangeSource*>(&localSource) : &netSource)
            << i;
        EXPECT_EQ(chosen[i].at(1).toInt(), handed[i].second) << i;
    }
    EXPECT_EQ(images.currentRow(), 0);

    // An empty list: nothing is chosen or handed on, and the caller hears so.
    useLocal(0, false);
    EXPECT_FALSE(pictures.changeNow());
    useNet(0, true);
    EXPECT_FALSE(pictures.changeNow());
    EXPECT_EQ(handed.size(), 4);
    EXPECT_EQ(chosen.size(), 4);
}

TEST_F(Changes, TheNetListGoesOnInListOrderFromTheSelectedPicture)
{
    recordChanges();
    useNet(3, false);
    changeNow(4);
    EXPECT_EQ(rows(), (QList<int>{1, 2, 0, 1}));
    EXPECT_EQ(net.markedCount(), 0);
    EXPECT_EQ(net.currentRow(), 1);

    // A picture the user pressed is where the next change goes on from.
    net.setCurrentRow(0);
    changeNow(1);
    EXPECT_EQ(rows().back(), 1);
}

TEST_F(Changes, TheNetListAtRandomRepeatsNothing)
{
    recordChanges();
    {
        SCOPED_TRACE("two pictures alternate");
        handed.clear();
        useNet(2, true);
        changeNow(6);
        ASSERT_EQ(handed.size(), 6);
        for (int i = 1; i < 6; ++i)
            EXPECT_NE(handed[i].second, handed[i - 1].second);
    }
    {
        SCOPED_TRACE("twenty pictures: fifteen differ, then the marks are cleared");
        handed.clear();
        useNet(20, true);
        changeNow(15);
        const QList<int> shown = rows();
        EXPECT_EQ(QSet<int>(shown.begin(), shown.end()).size(), 15);
        EXPECT_EQ(net.markedCount(), 15);
        changeNow(1);
        EXPECT_EQ(net.markedCount(), 1);
    }
    {
        SCOPED_TRACE("a single picture is shown again");
        handed.clear();
        useNet(1, true);
        changeNow(2);
        EXPECT_EQ(rows(), (QList<int>{0, 0}));
    }
}

TEST_F(Changes, ADoubleClickMarksTheRowAndAppliesIt)
{
    recordChanges();
    useNet(5, false);
    useLocal(5, false);
    QSignalSpy chosen(&pictures, &PictureChanger::pictureChosen);
    // Either list, whichever the settings choose.
    for (ChangeSource* source :
         {static_cast<ChangeSource*>(&netSource), static_cast<ChangeSource*>(&localSource)}) {
        EXPECT_TRUE(pictures.applyRow(*source, 3));
        endChange();
        EXPECT_EQ(handed.back().first, source);
        EXPECT_EQ(handed.back().second, 3);
    }
    EXPECT_TRUE(net.isMarked(3));
    EXPECT_EQ(net.currentRow(), 3);
    EXPECT_TRUE(images.isMarked(3));
    EXPECT_EQ(images.currentRow(), 3);
    EXPECT_EQ(chosen.size(), 2);

    // A row outside the list does nothing.
    EXPECT_FALSE(pictures.applyRow(netSource, 5));
    EXPECT_FALSE(pictures.applyRow(localSource, -1));
    EXPECT_EQ(handed.size(), 2);
    EXPECT_EQ(net.markedCount(), 1);
}

TEST_F(Changes, ARequestDuringAChangeChoosesAndMarksNothing)
{
    recordChanges();
    for (bool fromTheNet : {false, true}) {
        SCOPED_TRACE(fromTheNet);
        handed.clear();
        useLocal(8, true);
        useNet(8, true);
        settings.setFromTheNet(fromTheNet);
        ChangeSource& source = pictures.currentSource();
        const MarkedListModel& list = fromTheNet ? static_cast<MarkedListModel&>(net) : images;
        auto current = [&] { return fromTheNet ? net.currentRow() : images.currentRow(); };
        QSignalSpy started(&pictures, &PictureChanger::changeStarted);
        QSignalSpy ended(&pictures, &PictureChanger::changeEnded);

        ASSERT_TRUE(pictures.changeNow());
        EXPECT_EQ(started.size(), 1);
        ASSERT_TRUE(pictures.isChanging());
        const int row = current();
        EXPECT_FALSE(pictures.changeNow());
        EXPECT_FALSE(pictures.applyRow(source, (row + 1) % 8));
        EXPECT_EQ(list.markedCount(), 1);
        EXPECT_EQ(current(), row);
        EXPECT_EQ(handed.size(), 1);

        endChange(false);
        ASSERT_EQ(ended.size(), 1);
        EXPECT_FALSE(ended.first().at(0).toBool());
        EXPECT_FALSE(pictures.isChanging());
        EXPECT_TRUE(pictures.changeNow()); // the next request runs
        EXPECT_EQ(list.markedCount(), 2);
        endChange();
    }
}

TEST_F(Changes, EachRealChangeTellsOfItsEndOnce)
{
    // The real road: a local picture, then a download that the same
    // wallpaper change goes on with, each told of once when it has ended.
    HttpTestServer server;
    ASSERT_TRUE(server.listen()) << server.errorString().toStdString();
    server.serve(QStringLiteral("/1.jpg"), solidJpeg(QSize(96, 64), Qt::darkGreen), "image/jpeg");
    useLocal(1, false);
    ASSERT_TRUE(writeSolidPicture(images.path(0), QSize(64, 48), Qt::darkCyan));
    useNet(1, false, server.url(QStringLiteral("/")));

    for (bool fromTheNet : {false, true}) {
        SCOPED_TRACE(fromTheNet);
        settings.setFromTheNet(fromTheNet);
        QSignalSpy ended(&pictures, &PictureChanger::changeEnded);
        ASSERT_TRUE(pictures.changeNow());
        EXPECT_TRUE(pictures.isChanging());
        EXPECT_FALSE(pictures.changeNow());
        ASSERT_TRUE(waitUntil([&] { return !pictures.isChanging(); }, 15000));
        // Anything queued behind the end has its turn.
        QSignalSpy settle(&changer, &WallpaperChanger::finished);
        settle.wait(200);
        ASSERT_EQ(ended.size(), 1);
        EXPECT_TRUE(ended.first().at(0).toBool());
    }
    EXPECT_EQ(desktop->seen().size(), 2);
}

TEST_F(Changes, ABrokenPictureIsMarkedAndPassedByUpToTenInOneChange)
{
    recordChanges();
    useLocal(30, false);
    QSignalSpy ended(&pictures, &PictureChanger::changeEnded);
    const auto broken = [this] {
        return Failure::of(FailureCode::PictureUndecodable, images.path(handed.back().second),
                           QStringLiteral("Premature end of JPEG file"));
    };

    // One broken picture: the next one goes up in the same change, and the
    // user hears which one was passed by, and why.
    ASSERT_TRUE(pictures.changeNow());
    endChange(false, broken());
    EXPECT_EQ(rows(), (QList<int>{1, 2}));
    EXPECT_TRUE(images.isMarked(1));
    EXPECT_TRUE(ended.isEmpty());
    endChange(true);
    ASSERT_EQ(ended.size(), 1);
    EXPECT_EQ(pictures.failure(), Failure::of(FailureCode::PictureUndecodable, images.path(1),
                                              QStringLiteral("Premature end of JPEG file")));

    // Every picture broken: ten are tried, then the change ends and says so.
    handed.clear();
    ASSERT_TRUE(pictures.changeNow());
    for (int i = 0; i < PictureChanger::MaxAttempts; ++i)
        endChange(false, broken());
    EXPECT_EQ(handed.size(), PictureChanger::MaxAttempts);
    ASSERT_EQ(ended.size(), 2);
    EXPECT_FALSE(ended.last().first().toBool());
    EXPECT_EQ(pictures.failure().code, FailureCode::NoPictureShown);
    EXPECT_EQ(pictures.failure().count, PictureChanger::MaxAttempts);
    EXPECT_EQ(pictures.failure().subject, images.path(handed.back().second));
    EXPECT_FALSE(pictures.isChanging());

    // A failure of the desktop is not the picture's: nothing else is tried.
    handed.clear();
    ASSERT_TRUE(pictures.changeNow());
    endChange(false, Failure::of(FailureCode::WallpaperNotSet, QString(), QStringLiteral("no")));
    EXPECT_EQ(handed.size(), 1);
    EXPECT_EQ(pictures.failure().code, FailureCode::WallpaperNotSet);

    // A picture the user chose is not swapped for another.
    handed.clear();
    ASSERT_TRUE(pictures.applyRow(localSource, 5));
    endChange(false, broken());
    EXPECT_EQ(handed.size(), 1);
    EXPECT_EQ(pictures.failure().code, FailureCode::PictureUndecodable);

    // A change that goes well clears the message.
    handed.clear();
    ASSERT_TRUE(pictures.changeNow());
    endChange(true);
    EXPECT_FALSE(pictures.failure().failed());
}
