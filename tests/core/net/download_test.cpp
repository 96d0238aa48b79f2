// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/net/download.h"

#include "support/httptestserver.h"
#include "support/testfiles.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QRandomGenerator>
#include <QTcpServer>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

// Sizes below are given in MiB, 1,048,576 bytes.
constexpr qint64 MiB = 1024 * 1024;

// Encodes the image into memory in the given format, with the image writer picked by that format's
// name.
QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Red rises from left to right, 0 up to 254 at x = 319 for width 320. Green rises from top to
// bottom, and blue stays at 90. Every picture therefore has varied pixels.
QImage gradient(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x * 255 / size.width(), y * 255 / size.height(), 90));
    return image;
}

// The function-local static encodes once. The server and the expectations then compare the very
// same bytes.
const QByteArray& jpegBody()
{
    static const QByteArray bytes = encoded(gradient({320, 200}), "JPEG");
    return bytes;
}

const QByteArray& pngBody()
{
    static const QByteArray bytes = encoded(gradient({64, 48}), "PNG");
    return bytes;
}

// 6 MiB + 123 bytes from a generator seeded with 7, so every run serves the same large body.
const QByteArray& largeBody()
{
    static const QByteArray bytes = [] {
        QByteArray data(6 * MiB + 123, Qt::Uninitialized);
        QRandomGenerator random(7);
        random.fillRange(reinterpret_cast<quint32*>(data.data()), data.size() / 4);
        return data;
    }();
    return bytes;
}

// Served with status 404. The download is expected to hand this page back as its body even though
// it fails.
const QByteArray notFoundPage = "<html><body><h1>404</h1>gone</body></html>";

// Everything one transfer emitted.
struct Outcome
{
    // Every stateChanged state and its text, in the order emitted.
    QList<int> states;
    QStringList texts;
    // Counted rather than flagged, so that a second finished() shows up as 2.
    int finishedCount = 0;
    bool ok = false;
    QByteArray body;
    QString reason;
    // lastFailure() as state 11 was announced, and as finished() came.
    DownloadFailure failureAtError;
    DownloadFailure failureAtEnd;
};

// The download is the context object of both connections, so they go away with it. The outcome
// must outlive the download.
void record(PictureDownload& download, Outcome& outcome)
{
    QObject::connect(&download, &PictureDownload::stateChanged, &download,
                     [&outcome, &download](int state, const QString& text) {
                         outcome.states << state;
                         outcome.texts << text;
                         if (state == StateError)
                             outcome.failureAtError = download.lastFailure();
                     });
    QObject::connect(&download, &PictureDownload::finished, &download,
                     [&outcome, &download](bool ok, const QByteArray& body, const QString& reason) {
                         outcome.failureAtEnd = download.lastFailure();
                         ++outcome.finishedCount;
                         outcome.ok = ok;
                         outcome.body = body;
                         outcome.reason = reason;
                     });
}

// Runs the event loop a little longer, so that a second finished() would show.
void settle()
{
    // The predicate never holds, so the wait always lasts its full 50 ms.
    waitUntil([] { return false; }, 50);
}

// Turns {3, 6, 7, 8, 12} into "3 6 7 8 12", so a mismatch prints readably.
std::string statesText(const QList<int>& states)
{
    QStringList parts;
    for (int state : states)
        parts << QString::number(state);
    return parts.join(' ').toStdString();
}

// Both servers, with the routes the cases use.
class DownloadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both servers listen and then get the same routes, so each case can run over either
        // scheme.
        ASSERT_TRUE(http.listen()) << qPrintable(http.errorString());
        ASSERT_TRUE(https.listen()) << qPrintable(https.errorString());
        for (HttpTestServer* server : {&http, &https}) {
            server->serve("/picture.jpg", jpegBody(), "image/jpeg");
            server->serve("/picture.png", pngBody(), "image/png");
            server->serve("/large.jpg", largeBody(), "image/jpeg");
            server->serve("/gone.jpg", notFoundPage, "text/html", 404);
            server->serveStalled("/stalled.jpg", QByteArray(1000, 's'), 100000);
            // The case "announced larger than the cap" expects this route to fail before any body
            // is received under smallCap's 1 MiB.
            server->serveStalled("/huge.jpg", QByteArray(1000, 'h'), 2 * MiB);
            server->serveEndless("/endless.jpg");
            server->serveEndless("/endless-chunked.jpg", {.chunked = true});
            server->serveEndless("/trickle.jpg",
                                 {.chunked = true, .chunkBytes = 100, .intervalMs = 100});
            server->serveRedirect("/moved.jpg", "/picture.jpg");
            // A redirect to itself, which ends only at the redirect limit.
            server->serveRedirect("/loop.jpg", "/loop.jpg");
            server->serveRedirect("/to-ftp.jpg", "ftp://127.0.0.1/x.jpg");
        }
        // The cross-scheme redirects name the other server's URL, which is known only once both
        // are listening.
        http.serveRedirect("/to-https.jpg", https.url("/picture.jpg"));
        https.serveRedirect("/to-http.jpg", http.url("/picture.jpg"));
    }

    // Starts `address` and runs the event loop until the transfer ends. A
    // manager of its own, which never goes through the machine's proxy, keeps
    // one case's connections (and their certificate checks) from the next.
    Outcome run(const QString& address, const DownloadLimits& limits = {},
                bool trustTestServer = false)
    {
        QNetworkAccessManager manager;
        manager.setProxy(QNetworkProxy::NoProxy);
        PictureDownload download(&manager);
        download.setLimits(limits);
        // The test server's certificate is trusted only when asked. Otherwise https ends in a TLS
        // failure.
        if (trustTestServer)
            download.setCaCertificates({HttpTestServer::certificate()});
        Outcome outcome;
        record(download, outcome);
        EXPECT_TRUE(download.start(address));
        // Nothing may be emitted synchronously inside start(). Even a refused address reports its
        // 11 later, from the event loop.
        EXPECT_TRUE(outcome.states.isEmpty()) << "emitted from inside start()";
        EXPECT_TRUE(waitUntil([&] { return outcome.finishedCount > 0; }, 20000));
        // The wait ends at the first finished(). settle() then gives a stray second one time to
        // arrive.
        settle();
        return outcome;
    }

    HttpTestServer http;
    HttpTestServer https{HttpTestServer::Scheme::Https};
};

// How every transfer ends: with 8, 12 on success and with one 11, and nothing
// else past 7, on failure.
void expectWellFormed(const Outcome& outcome)
{
    const std::string seen = statesText(outcome.states);
    ASSERT_EQ(outcome.finishedCount, 1) << seen;
    ASSERT_FALSE(outcome.states.isEmpty());
    // Success ends with 8 and 12, failure with one 11, and every earlier state must be at most 7.
    // For 3 6 7 8 12, only 3, 6 and 7 are checked against 7.
    const int endStates = outcome.ok ? 2 : 1;
    ASSERT_GE(outcome.states.size(), endStates);
    for (qsizetype i = 0; i < outcome.states.size() - endStates; ++i)
        EXPECT_LE(outcome.states[i], int(StateReceivingResponse)) << seen;
    if (outcome.ok)
        EXPECT_EQ(outcome.states.mid(outcome.states.size() - 2),
                  (QList<int>{StateResponseReceived, StateResponseCompleted}))
            << seen;
    else
        EXPECT_EQ(outcome.states.last(), int(StateError)) << seen;
    // Each text must be transferStateText of the state sent with it.
    for (qsizetype i = 0; i < outcome.states.size(); ++i)
        EXPECT_EQ(outcome.texts[i], transferStateText(outcome.states[i]));
}

struct Case
{
    const char* name;
    // The address is built from the servers because their ports are known only after SetUp.
    std::function<QString(const HttpTestServer& http, const HttpTestServer& https)> address;
    bool ok;
    QByteArray body;
    // The reason starts with this (empty: the reason is empty).
    QString reason;
    // The states seen, end states included.
    QList<int> states;
    DownloadLimits limits = {};
    bool trustTestServer = false;
};

// A one-second idle limit, which ends the stalled body with "no data for 1 s".
DownloadLimits shortIdle()
{
    DownloadLimits limits;
    limits.idleTimeoutMs = 1000;
    return limits;
}

// A 1 MiB cap with a ten-second idle limit. The cap, not idleness, ends endless bodies.
DownloadLimits smallCap()
{
    DownloadLimits limits;
    limits.maxBytes = 1 * MiB;
    limits.idleTimeoutMs = 10000;
    return limits;
}

// The loop case shows four rounds of 3 6 before 11: the fourth redirect is past the limit of 3.
DownloadLimits fewRedirects()
{
    DownloadLimits limits;
    limits.maxRedirects = 3;
    return limits;
}

auto onHttp(const char* path)
{
    return [path](const HttpTestServer& http, const HttpTestServer&) { return http.url(path); };
}

auto onHttps(const char* path)
{
    return [path](const HttpTestServer&, const HttpTestServer& https) { return https.url(path); };
}

// A port on which nothing listens (any more).
auto closedPort()
{
    // A free port is taken and then released when the server is destroyed at the lambda's end,
    // leaving an address where connecting is refused.
    return [](const HttpTestServer&, const HttpTestServer&) -> QString {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        return "http://127.0.0.1:" + QString::number(server.serverPort()) + "/picture.jpg";
    };
}

// An address that does not depend on either server.
auto fixed(const char* address)
{
    return [address](const HttpTestServer&, const HttpTestServer&) { return QString(address); };
}

TEST_F(DownloadTest, EachKindOfAnswerEndsAsExpected)
{
    // 4 (connected) appears only in the https lists. Each redirect hop repeats 3 6 before the next
    // request.
    const QList<int> success = {3, 6, 7, 8, 12};
    const QList<int> failedAfterAnswer = {3, 6, 7, 11};
    const QList<int> failedBeforeAnswer = {3, 6, 11};
    const QList<int> refused = {11};
    const QList<int> secureSuccess = {3, 4, 6, 7, 8, 12};

    // https to http ends after 3 4 6 without following. The self-signed and refused cases fail
    // before 4 or 6.
    const QList<Case> cases = {
        {"jpeg", onHttp("/picture.jpg"), true, jpegBody(), "", success},
        {"png", onHttp("/picture.png"), true, pngBody(), "", success},
        {"several MB", onHttp("/large.jpg"), true, largeBody(), "", success},
        {"404 page", onHttp("/gone.jpg"), false, notFoundPage, "HTTP 404", failedAfterAnswer},
        {"stalled body",
         onHttp("/stalled.jpg"),
         false,
         {},
         "no data for 1 s",
         failedAfterAnswer,
         shortIdle()},
        {"announced larger than the cap",
         onHttp("/huge.jpg"),
         false,
         {},
         "larger than 1 MiB",
         failedBeforeAnswer,
         smallCap()},
        {"endless body",
         onHttp("/endless.jpg"),
         false,
         {},
         "larger than 1 MiB",
         failedAfterAnswer,
         smallCap()},
        {"endless chunked body",
         onHttp("/endless-chunked.jpg"),
         false,
         {},
         "larger than 1 MiB",
         failedAfterAnswer,
         smallCap()},
        {"redirect to a picture",
         onHttp("/moved.jpg"),
         true,
         jpegBody(),
         "",
         {3, 6, 3, 6, 7, 8, 12}},
        {"redirect loop",
         onHttp("/loop.jpg"),
         false,
         {},
         "more than 3 redirects",
         {3, 6, 3, 6, 3, 6, 3, 6, 11},
         fewRedirects()},
        {"redirect to ftp",
         onHttp("/to-ftp.jpg"),
         false,
         {},
         "redirect to ftp: refused",
         failedBeforeAnswer},
        {"redirect from http to https",
         onHttp("/to-https.jpg"),
         true,
         jpegBody(),
         "",
         {3, 6, 3, 4, 6, 7, 8, 12},
         {},
         true},
        {"redirect from https to http",
         onHttps("/to-http.jpg"),
         false,
         {},
         "redirect from https to http: refused",
         {3, 4, 6, 11},
         {},
         true},
        {"https with a trusted certificate",
         onHttps("/picture.jpg"),
         true,
         jpegBody(),
         "",
         secureSuccess,
         {},
         true},
        {"https with a self-signed certificate",
         onHttps("/picture.jpg"),
         false,
         {},
         "TLS: ",
         {3, 11}},
        {"connection refused", closedPort(), false, {}, "connection refused", {3, 11}},
        {"empty address", fixed(""), false, {}, "no address", refused},
        {"ftp address",
         fixed("ftp://127.0.0.1/x.jpg"),
         false,
         {},
         "not an http or https address",
         refused},
        {"file address",
         fixed("file:///etc/passwd"),
         false,
         {},
         "not an http or https address",
         refused},
        {"not an address", fixed("not a url"), false, {}, "malformed address", refused},
        {"no host", fixed("http://"), false, {}, "malformed address", refused},
    };
    // The failure as data, for the window to say in the user's language.
    using Kind = DownloadFailure::Kind;
    // Cases not named here, the successes and some failures, are not checked for kind.
    const QHash<QString, Kind> kinds = {
        {"404 page", Kind::HttpStatus},
        {"stalled body", Kind::NoData},
        {"announced larger than the cap", Kind::TooLarge},
        {"redirect loop", Kind::TooManyRedirects},
        {"redirect to ftp", Kind::RedirectRefused},
        {"redirect from https to http", Kind::InsecureRedirect},
        {"https with a self-signed certificate", Kind::Tls},
        {"connection refused", Kind::ConnectionRefused},
        {"empty address", Kind::NoAddress},
        {"ftp address", Kind::NotHttp},
        {"not an address", Kind::MalformedAddress},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString address = c.address(http, https);
        const Outcome outcome = run(address, c.limits, c.trustTestServer);
        expectWellFormed(outcome);
        // Known by the time state 11 is shown, and the same at the end.
        const DownloadFailure& failure = outcome.failureAtEnd;
        EXPECT_EQ(failure.failed(), !c.ok);
        EXPECT_EQ(failure.englishText(), outcome.reason);
        // The address is recorded only with a failure. A success leaves it empty.
        EXPECT_EQ(failure.address, c.ok ? QString() : address);
        EXPECT_EQ(outcome.failureAtError.kind, failure.kind);
        EXPECT_EQ(outcome.failureAtError.detail, failure.detail);
        if (kinds.contains(QString::fromLatin1(c.name))) {
            EXPECT_EQ(int(failure.kind), int(kinds.value(QString::fromLatin1(c.name))));
        }
        EXPECT_EQ(outcome.ok, c.ok);
        // Sizes are compared first and the bodies with EXPECT_TRUE, so a mismatch does not print
        // megabytes of bytes.
        EXPECT_EQ(outcome.body.size(), c.body.size());
        EXPECT_TRUE(outcome.body == c.body);
        if (c.reason.isEmpty())
            EXPECT_TRUE(outcome.reason.isEmpty()) << qPrintable(outcome.reason);
        else
            EXPECT_TRUE(outcome.reason.startsWith(c.reason)) << qPrintable(outcome.reason);
        // Compared as text so that a failure shows both sequences readably.
        EXPECT_EQ(statesText(outcome.states), statesText(c.states));
    }
}

TEST_F(DownloadTest, SecondStartIsRefusedWhileOneRuns)
{
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);
    PictureDownload download(&manager);
    Outcome outcome;
    record(download, outcome);
    int emitted = 0;
    // These extra connections count every emission of either signal.
    QObject::connect(&download, &PictureDownload::stateChanged, [&] { ++emitted; });
    QObject::connect(&download, &PictureDownload::finished, [&] { ++emitted; });

    ASSERT_TRUE(download.start(http.url("/stalled.jpg")));
    // The stalled body keeps the first transfer running from here on.
    ASSERT_TRUE(waitUntil([&] { return outcome.states.contains(StateReceivingResponse); }));
    const int before = emitted;
    // A refused start returns false, emits nothing and sends no request, whether the address is
    // good or not.
    EXPECT_FALSE(download.start(http.url("/picture.jpg")));
    EXPECT_FALSE(download.start("not a url"));
    settle();
    EXPECT_EQ(emitted, before);
    EXPECT_EQ(http.requestCount("/picture.jpg"), 0);

    // Once the first has ended, the same object fetches the next one.
    download.cancel();
    ASSERT_EQ(outcome.finishedCount, 1);
    // The outcome is reset in place, so record's connections still fill this same object.
    outcome = {};
    ASSERT_TRUE(download.start(http.url("/picture.jpg")));
    ASSERT_TRUE(waitUntil([&] { return outcome.finishedCount > 0; }));
    EXPECT_TRUE(outcome.ok);
    EXPECT_TRUE(outcome.body == jpegBody());
}

TEST_F(DownloadTest, CancelEndsTheTransferOnce)
{
    // When the transfer is cancelled: right after start(), from a slot of its
    // own stateChanged(), or while the refusal of a bad address is on its way.
    struct CancelCase
    {
        const char* name;
        const char* path;  // empty: a bad address
        int cancelAtState; // -1: right after start()
    };
    const QList<CancelCase> cases = {
        {"right after start", "/stalled.jpg", -1},
        {"while connecting", "/stalled.jpg", StateConnecting},
        {"while receiving", "/stalled.jpg", StateReceivingResponse},
        {"while an endless body arrives", "/endless.jpg", StateReceivingResponse},
        {"bad address", "", -1},
    };
    for (const CancelCase& c : cases) {
        SCOPED_TRACE(c.name);
        QNetworkAccessManager manager;
        manager.setProxy(QNetworkProxy::NoProxy);
        PictureDownload download(&manager);
        Outcome outcome;
        record(download, outcome);
        // This connection is made after record's, so the state is recorded before cancel() runs
        // from inside the slot.
        QObject::connect(&download, &PictureDownload::stateChanged, [&](int state) {
            if (state == c.cancelAtState)
                download.cancel();
        });
        // An empty path gives an ftp address whose refusal is still pending when cancel() comes
        // right after start().
        ASSERT_TRUE(download.start(*c.path ? http.url(c.path) : QString("ftp://127.0.0.1/")));
        if (c.cancelAtState < 0)
            download.cancel();
        ASSERT_TRUE(waitUntil([&] { return outcome.finishedCount > 0; }, 5000));
        settle();
        expectWellFormed(outcome);
        EXPECT_FALSE(outcome.ok);
        EXPECT_TRUE(outcome.body.isEmpty());
        // Even for the bad address, cancel wins and the reason is "cancelled".
        EXPECT_EQ(outcome.reason, "cancelled");
        // Exactly one 11, whatever point the cancel came at.
        EXPECT_EQ(outcome.states.count(StateError), 1);
        EXPECT_FALSE(download.isRunning());
    }
}

TEST_F(DownloadTest, CancelledDownloadCanBeDeletedAtOnce)
{
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);
    auto download = std::make_unique<PictureDownload>(&manager);
    Outcome outcome;
    record(*download, outcome);
    ASSERT_TRUE(download->start(http.url("/endless.jpg")));
    ASSERT_TRUE(waitUntil([&] { return outcome.states.contains(StateReceivingResponse); }));
    download->cancel();
    // The download is deleted right after cancel(). settle() then shows that nothing arrives late.
    download.reset();
    settle();
    EXPECT_EQ(outcome.finishedCount, 1);
    EXPECT_EQ(outcome.reason, "cancelled");

    // Idle: nothing happens.
    PictureDownload idle(&manager);
    Outcome nothing;
    record(idle, nothing);
    // Cancelling a download that never started emits nothing.
    idle.cancel();
    settle();
    EXPECT_TRUE(nothing.states.isEmpty());
    EXPECT_EQ(nothing.finishedCount, 0);
}

TEST_F(DownloadTest, TotalLimitEndsATransferThatKeepsTrickling)
{
    // A byte every now and then keeps the idle limit away; the total limit still holds.
    DownloadLimits limits;
    // The trickle sends 100 bytes every 100 ms, so the one-second idle limit never fires. The
    // 1.5-second total does.
    limits.idleTimeoutMs = 1000;
    limits.totalTimeoutMs = 1500;
    const Outcome outcome = run(http.url("/trickle.jpg"), limits);
    expectWellFormed(outcome);
    EXPECT_FALSE(outcome.ok);
    EXPECT_TRUE(outcome.body.isEmpty());
    EXPECT_EQ(outcome.reason, "not done within 1.5 s");
    EXPECT_EQ(statesText(outcome.states), "3 6 7 11");
    // More than 1000 bytes sent shows data was still arriving when the total limit ended the
    // transfer.
    EXPECT_GT(http.bodyBytesSent("/trickle.jpg"), 1000);
}

TEST(TransferStateText, NamesEveryStateAndKeepsTheUnknownText)
{
    // States 0 to 12 get a two-digit number and a name. Any other value, as 13 or -1, gives
    // "unknow" with the number in parentheses.
    const QList<std::pair<int, const char*>> cases = {
        {0, "00 icNone"},
        {1, "01 icHostResolvingHost"},
        {2, "02 icHostResolved"},
        {3, "03 icConnecting"},
        {4, "04 icConnected"},
        {5, "05 icRequesting"},
        {6, "06 icRequestSent"},
        {7, "07 icReceivingResponse"},
        {8, "08 icResponseReceived"},
        {9, "09 icDisconnecting"},
        {10, "10 icDisconnected"},
        {11, "11 icError"},
        {12, "12 icResponseCompleted"},
        {13, "unknow (13)"},
        {-1, "unknow (-1)"},
    };
    for (const auto& [state, text] : cases)
        EXPECT_EQ(transferStateText(state), QString(text)) << state;
}

} // namespace
