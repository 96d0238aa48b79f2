// SPDX-License-Identifier: GPL-3.0-or-later

// A wallpaper change from the internet against a server on 127.0.0.1: the
// states the status bar sees, what "FromNET.jpg" holds afterwards, what the
// desktop was handed (the canvas the layout asks for), and what is kept in
// "_savedAUTO".

#include "core/net/netchange.h"

#include "core/settings/settingsmodel.h"
#include "core/wallpaper/wallpaperchanger.h"
#include "support/fixedclock.h"
#include "support/httptestserver.h"
#include "support/recordingdesktop.h"
#include "support/testfiles.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QScreen>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Encodes a solid-colour picture of the given size, 96x64 unless told otherwise, in the named Qt
// image format such as "JPEG" or "PNG". This gives the exact bytes a test server hands out, which
// the tests later compare with what landed on disk.
QByteArray encoded(const QColor& colour, const char* format, QSize size = QSize(96, 64))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Wires one wallpaper change end to end in a fresh temporary home. The changer hands pictures to a
// RecordingDesktop, the net change downloads through its own manager, and every stateChanged state
// is appended to states. Tests build a new one per case so files, states and recordings never
// carry over.
struct NetRoad
{
    // Members are built in declaration order, so dir, paths, clock, settings, desktop and manager
    // all exist before changer and net take their addresses; moving those fields below changer or
    // net would hand over unconstructed objects.
    NetRoad()
        : paths(AppPaths::inFolder(dir.filePath(QStringLiteral("home")))),
          changer(&settings, paths, &clock, RecordingSetter::factory(desktop)),
          net(&changer, &settings, paths, &clock, &manager)
    {
        paths.ensureAppFolder();
        // Sets the manager to use no proxy, so requests go straight to the local test server
        // rather than through any system proxy.
        manager.setProxy(QNetworkProxy::NoProxy);
        changer.setBackend(WallpaperBackend::Lxqt);
        DownloadLimits limits;
        // With a one-second idle limit and a 1,048,576-byte cap on the body, the stalled and
        // endless answers in the tests end well inside the 15-second wait used by change().
        limits.idleTimeoutMs = 1000;
        limits.maxBytes = 1024 * 1024;
        net.download().setLimits(limits);
        QObject::connect(&net, &NetWallpaperChange::stateChanged,
                         [this](int state, const QString&) { states.append(state); });
    }

    // Runs one change; false when it did not end in time.
    bool change(const QString& address, bool* ok)
    {
        // The spy exists before start is called, so a finished emitted at any point after that,
        // even before the wait begins, is still counted.
        QSignalSpy finished(&net, &NetWallpaperChange::finished);
        // A refused start and a change that does not finish within 15 seconds both return false
        // and leave *ok and failure untouched.
        if (!net.start(address))
            return false;
        if (!waitUntil([&] { return finished.count() > 0; }, 15000))
            return false;
        *ok = finished.first().at(0).toBool();
        failure = finished.first().at(1).value<Failure>();
        return true;
    }
    QByteArray download() const { return readFile(paths.appFolder + "FromNET.jpg"); }
    // Counts every picture handed to the desktop since this road was built, not only those of the
    // last change.
    int handed() { return int(desktop->seen().size()); }
    // Counts the files in "_savedAUTO"; the tests expect one per successful change.
    int kept() const
    {
        return int(QDir(paths.appFolder + "_savedAUTO").entryList(QDir::Files).size());
    }

    TempFolder dir;
    AppPaths paths;
    FixedClock clock{QDateTime(QDate(2026, 12, 13), QTime(8, 30, 0))};
    SettingsModel settings;
    std::shared_ptr<RecordingDesktop> desktop = std::make_shared<RecordingDesktop>();
    QNetworkAccessManager manager;
    WallpaperChanger changer;
    NetWallpaperChange net;
    QList<int> states;
    Failure failure; // of the last change
};

} // namespace

// For each server answer a fresh road is run with saving from the net on and "FromNET.jpg"
// pre-filled with a placeholder. Each run is then checked for its outcome, failure code, last
// reported state, the file's bytes, pictures handed, copies kept, and that neither the net change
// nor the changer is left busy.
TEST(NetChange, EachServerAnswerEndsAsItShould)
{
    const QByteArray jpeg = encoded(Qt::darkGreen, "JPEG");
    const QByteArray png = encoded(Qt::darkBlue, "PNG");
    const QByteArray page = "<html><body>Not Found</body></html>";
    HttpTestServer server;
    ASSERT_TRUE(server.listen()) << server.errorString().toStdString();
    server.serve(QStringLiteral("/a.jpg"), jpeg, "image/jpeg");
    // PNG bytes under a .jpg name and an image/png type; the table expects this to succeed and the
    // bytes to be written unchanged.
    server.serve(QStringLiteral("/b.jpg"), png, "image/png"); // the name says JPEG
    server.serve(QStringLiteral("/missing.jpg"), page, "text/html", 404);
    server.serve(QStringLiteral("/text.jpg"), "just text", "text/plain");
    // Sends the first 100 bytes while announcing the full JPEG length, then sends nothing more.
    server.serveStalled(QStringLiteral("/stall.jpg"), jpeg.left(100), jpeg.size());
    server.serveEndless(QStringLiteral("/endless.jpg"));
    server.serveRedirect(QStringLiteral("/moved.jpg"), QStringLiteral("/b.jpg"));
    server.serveRedirect(QStringLiteral("/ftp.jpg"), QStringLiteral("ftp://127.0.0.1/a.jpg"));
    // A second server on https; the table expects its self-signed certificate to fail the
    // download.
    HttpTestServer tls(HttpTestServer::Scheme::Https);
    ASSERT_TRUE(tls.listen());
    tls.serve(QStringLiteral("/a.jpg"), jpeg, "image/jpeg");

    // Placeholder written before each change; finding it afterwards shows that the failed change
    // left the earlier download in place.
    const QByteArray before = "the previous download";
    struct Case
    {
        const char* name;
        QString address;
        int endState;
        QByteArray fileAfter; // "FromNET.jpg"
        bool changed;
        // What the user is told: the download's failure, with the address,
        // or the picture's.
        FailureCode failure = FailureCode::None;
    };
    constexpr FailureCode Download = FailureCode::DownloadFailed;
    // Every download failure ends at state 11 and keeps the placeholder, except the 404, whose
    // page body is written. A body that is not a picture ends at 12 like a success and is written,
    // yet nothing is handed or kept.
    const QList<Case> cases = {
        {"a JPEG", server.url("/a.jpg"), 12, jpeg, true},
        {"a PNG whatever its name", server.url("/b.jpg"), 12, png, true},
        {"a 404 page", server.url("/missing.jpg"), 11, page, false, Download},
        {"a body that is not a picture", server.url("/text.jpg"), 12, "just text", false,
         FailureCode::PictureUnreadable},
        {"a body that stalls", server.url("/stall.jpg"), 11, before, false, Download},
        {"an endless body", server.url("/endless.jpg"), 11, before, false, Download},
        {"a redirect to another picture", server.url("/moved.jpg"), 12, png, true},
        {"a redirect to another scheme", server.url("/ftp.jpg"), 11, before, false, Download},
        {"a self-signed certificate", tls.url("/a.jpg"), 11, before, false, Download},
        {"not an http address", QStringLiteral("file:///etc/hostname"), 11, before, false,
         Download},
        {"an empty address", QString(), 11, before, false, Download},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NetRoad road;
        road.settings.setSaveFromTheNet(true);
        ASSERT_TRUE(writeFile(road.paths.appFolder + "FromNET.jpg", before));
        bool ok = false;
        ASSERT_TRUE(road.change(c.address, &ok));
        EXPECT_EQ(ok, c.changed);
        EXPECT_EQ(road.failure.code, c.failure) << qPrintable(road.failure.logText());
        // An expected failure must name the requested address as its subject, even the empty one,
        // and must give a non-empty reason.
        if (c.failure != FailureCode::None) {
            EXPECT_EQ(road.failure.subject, c.address);
            EXPECT_FALSE(road.failure.reason.isEmpty());
        }
        ASSERT_FALSE(road.states.isEmpty());
        EXPECT_EQ(road.states.back(), c.endState);
        EXPECT_EQ(road.download(), c.fileAfter);
        // A success hands exactly one picture and keeps exactly one copy; every failure hands and
        // keeps none.
        EXPECT_EQ(road.handed(), c.changed ? 1 : 0);
        EXPECT_EQ(road.kept(), c.changed ? 1 : 0);
        EXPECT_FALSE(road.net.isBusy());
        EXPECT_FALSE(road.changer.isChanging());
    }
}

TEST(NetChange, ZoomFitsThePictureToTheScreenAndTheOtherLayoutsKeepItsOwnSize)
{
    const QSize own(500, 300);
    HttpTestServer server;
    ASSERT_TRUE(server.listen());
    server.serve(QStringLiteral("/a.jpg"), encoded(Qt::darkGreen, "JPEG", own), "image/jpeg");
    // The zoom canvas is the primary screen's size, so the test needs a screen other than 500x300
    // to tell zoom apart from the own-size layouts.
    const QSize screen = QGuiApplication::primaryScreen()->size();
    ASSERT_NE(screen, own);
    const struct
    {
        int layout;
        QSize canvas;
        WallpaperStyle style;
    } cases[] = {
        {0, own, WallpaperStyle::Centre},
        {1, own, WallpaperStyle::Tile},
        {2, own, WallpaperStyle::Stretch},
        {3, screen, WallpaperStyle::Stretch},
    };
    // One road serves all four changes, so each check reads the desktop's last hand-off rather
    // than a count.
    NetRoad road;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        road.settings.setDesktopMode(c.layout);
        bool ok = false;
        ASSERT_TRUE(road.change(server.url("/a.jpg"), &ok));
        ASSERT_TRUE(ok);
        const RecordingDesktop::Handed last = road.desktop->seen().constLast();
        EXPECT_EQ(last.picture.size(), c.canvas);
        // The canvas handed to the desktop is also written as "FromNET.bmp", whose size must match
        // it.
        EXPECT_EQ(QImage(road.paths.appFolder + "FromNET.bmp", "BMP").size(), c.canvas);
        EXPECT_EQ(last.style, c.style);
    }
}

TEST(NetChange, OneChangeAtATimeAndAnExitWaitsForIt)
{
    HttpTestServer server;
    ASSERT_TRUE(server.listen());
    server.serve(QStringLiteral("/a.jpg"), encoded(Qt::red, "JPEG"), "image/jpeg");
    NetRoad road;
    QSignalSpy finished(&road.net, &NetWallpaperChange::finished);
    QSignalSpy exitDue(&road.net, &NetWallpaperChange::deferredExitDue);
    ASSERT_TRUE(road.net.start(server.url("/a.jpg")));
    // While the first change is running, a second start is refused and deferExit reports that the
    // exit has been postponed.
    EXPECT_FALSE(road.net.start(server.url("/a.jpg")));
    EXPECT_TRUE(road.net.deferExit());
    ASSERT_TRUE(waitUntil([&] { return finished.count() > 0; }, 15000));
    // The postponed exit fires once when the change finishes, and the server saw a single request,
    // so the refused start sent nothing.
    EXPECT_EQ(exitDue.count(), 1);
    EXPECT_EQ(server.requestCount(QStringLiteral("/a.jpg")), 1);
    // Once no change is running, deferExit declines to postpone.
    EXPECT_FALSE(road.net.deferExit());
}

TEST(NetChange, KeptCopiesAreNamedByTheSecondAndNeverTwice)
{
    TempFolder dir;
    const QDateTime at(QDate(2026, 3, 4), QTime(17, 5, 9));
    // Without a "FromNET.jpg" nothing is kept, and the target folder is not even created.
    EXPECT_TRUE(
        keepDownloadedPicture(dir.path(), QStringLiteral("_saved"), at).isEmpty()); // nothing yet
    EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("_saved"))).exists());

    ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("FromNET.jpg")), "bytes as they came"));
    const QString copy = keepDownloadedPicture(dir.path(), QStringLiteral("_saved"), at);
    // The copy is named after the given time as fourteen digits (year, month, day, hour, minute,
    // second), followed by the folder name and ".jpg", and holds the downloaded bytes unchanged.
    EXPECT_EQ(copy, dir.filePath(QStringLiteral("_saved/20260304170509_saved.jpg")));
    EXPECT_EQ(readFile(copy), "bytes as they came");
    // A second call within the same second returns empty instead of overwriting the copy, while
    // one second later a new copy is made.
    EXPECT_TRUE(
        keepDownloadedPicture(dir.path(), QStringLiteral("_saved"), at).isEmpty()); // same second
    EXPECT_FALSE(
        keepDownloadedPicture(dir.path(), QStringLiteral("_saved"), at.addSecs(1)).isEmpty());
}

TEST(NetChange, GivingUpADownloadEndsTheChangeAtOnce)
{
    HttpTestServer server;
    ASSERT_TRUE(server.listen());
    // Sends three bytes of an announced 100000 and then nothing, holding the download open.
    server.serveStalled(QStringLiteral("/slow.jpg"), "abc", 100000);
    NetRoad road;
    QSignalSpy finished(&road.net, &NetWallpaperChange::finished);
    ASSERT_TRUE(road.net.start(server.url("/slow.jpg")));
    ASSERT_TRUE(waitUntil([&] { return road.states.contains(7); }, 5000));
    // cancelDownload ends the change at once: finished has fired, with false, before any event
    // loop runs again.
    road.net.cancelDownload();
    ASSERT_EQ(finished.count(), 1);
    EXPECT_FALSE(finished.first().at(0).toBool());
    EXPECT_EQ(road.states.back(), 11);
    EXPECT_FALSE(road.net.isBusy());
    EXPECT_EQ(road.handed(), 0);
}
