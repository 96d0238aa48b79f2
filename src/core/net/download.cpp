// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/net/download.h"

#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QUrl>

#include "core/logging.h"

namespace {

// The reply's own buffer: with it bounded, Qt stops reading the socket while
// the window thread is busy instead of queueing the data for it.
constexpr qint64 ReplyBufferBytes = qint64(1) * 1024 * 1024;

// Whole units only: 1048576 gives "1 MiB" and 2048 gives "2 KiB", while 1536, not a whole number
// of KiB, stays "1536 bytes". Used as the detail of TooLarge.
QString sizeText(qint64 bytes)
{
    constexpr qint64 KiB = 1024;
    constexpr qint64 MiB = 1024 * KiB;
    if (bytes >= MiB && bytes % MiB == 0)
        return QString::number(bytes / MiB) + " MiB";
    if (bytes >= KiB && bytes % KiB == 0)
        return QString::number(bytes / KiB) + " KiB";
    return QString::number(bytes) + " bytes";
}

// Whole minutes as "N min", anything else as seconds with any fraction: 120000 gives "2 min",
// 90000 gives "90 s" and 1500 gives "1.5 s".
QString durationText(int ms)
{
    if (ms >= 60000 && ms % 60000 == 0)
        return QString::number(ms / 60000) + " min";
    return QString::number(ms / 1000.0) + " s";
}

// Checks both the requested address and the scheme of a redirect's Location target.
bool isHttpScheme(const QString& scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// Why `address` is not fetched at all; Kind::None when it is a usable http(s) address.
DownloadFailure addressProblem(const QString& address)
{
    using Kind = DownloadFailure::Kind;
    // A blank or whitespace-only address is told apart from a malformed one.
    if (address.trimmed().isEmpty())
        return DownloadFailure{Kind::NoAddress, {}, address};
    // Parsed with the same StrictMode that start uses for the request, so what passes here is
    // exactly what gets fetched.
    const QUrl url(address, QUrl::StrictMode);
    // A relative address such as "pics/a.jpg" parses but has no scheme, so it counts as malformed,
    // not as NotHttp.
    if (!url.isValid() || url.scheme().isEmpty())
        return DownloadFailure{Kind::MalformedAddress, {}, address};
    if (!isHttpScheme(url.scheme()))
        return DownloadFailure{Kind::NotHttp, url.scheme(), address};
    // An http(s) address without a host, such as "http:/a.jpg", passes the scheme check and is
    // caught here.
    if (url.host().isEmpty())
        return DownloadFailure{Kind::MalformedAddress, {}, address};
    return {};
}

// An HTTP error status with its page, as opposed to a transfer that broke.
bool isHttpStatusError(QNetworkReply::NetworkError error, int status)
{
    // The status decides first: with no status or one below 300, no network error makes this an
    // HTTP error.
    if (status < 300)
        return false;
    // Qt reports 4xx and 5xx answers with errors from the content and server ranges, and a 400
    // with ProtocolInvalidOperationError. Those, or a status of 300 or more with no error, mean a
    // server answered with a page, whose body is kept. Any other error means the transfer itself
    // broke.
    return error == QNetworkReply::NoError ||
           (error >= QNetworkReply::ContentAccessDenied &&
            error <= QNetworkReply::UnknownContentError) ||
           error == QNetworkReply::ProtocolInvalidOperationError ||
           (error >= QNetworkReply::InternalServerError &&
            error <= QNetworkReply::UnknownServerError);
}

} // namespace

// Kinds that carry a detail build their text from it. Kind::None gives an empty text, which finish
// hands on as the reason of a success.
QString DownloadFailure::englishText() const
{
    switch (kind) {
    case Kind::None:
        return {};
    case Kind::NoAddress:
        return QStringLiteral("no address");
    case Kind::MalformedAddress:
        return QStringLiteral("malformed address");
    case Kind::NotHttp:
        return "not an http or https address (" + detail + ")";
    case Kind::NoData:
        return "no data for " + detail;
    case Kind::NotDoneInTime:
        return "not done within " + detail;
    case Kind::TooLarge:
        return "larger than " + detail;
    // The detail is the bare status number, giving "HTTP 404".
    case Kind::HttpStatus:
        return "HTTP " + detail;
    case Kind::Tls:
        return "TLS: " + detail;
    case Kind::InsecureRedirect:
        return QStringLiteral("redirect from https to http: refused");
    case Kind::TooManyRedirects:
        return "more than " + detail + " redirects";
    case Kind::RedirectRefused:
        return "redirect to " + detail + ": refused";
    case Kind::UnsupportedProtocol:
        return QStringLiteral("unsupported protocol");
    case Kind::ConnectionRefused:
        return QStringLiteral("connection refused");
    case Kind::HostNotFound:
        return QStringLiteral("host not found");
    case Kind::ConnectionClosed:
        return QStringLiteral("connection closed by the server");
    // The detail is Qt's own error string, shown as it is.
    case Kind::Network:
        return detail;
    case Kind::Cancelled:
        return QStringLiteral("cancelled");
    }
    // Reached only with a value that names no enumerator; the detail alone is then shown.
    return detail;
}

QString transferStateText(int state)
{
    // Each text begins with its own two-digit index, so texts[state] can be checked against the
    // number it was chosen by.
    static const char* const texts[] = {"00 icNone",
                                        "01 icHostResolvingHost",
                                        "02 icHostResolved",
                                        "03 icConnecting",
                                        "04 icConnected",
                                        "05 icRequesting",
                                        "06 icRequestSent",
                                        "07 icReceivingResponse",
                                        "08 icResponseReceived",
                                        "09 icDisconnecting",
                                        "10 icDisconnected",
                                        "11 icError",
                                        "12 icResponseCompleted"};
    // Any number outside the table, such as the -1 that start stores as the last state, gets a
    // text that carries the number.
    if (state >= 0 && state <= StateResponseCompleted)
        return QString::fromLatin1(texts[state]);
    return "unknow (" + QString::number(state) + ")";
}

// Changes Qt's proxy lookup for the whole process, so every QNetworkAccessManager uses the system
// proxy settings from then on.
void useSystemProxy()
{
    QNetworkProxyFactory::setUseSystemConfiguration(true);
}

// Uses the given manager without ever deleting it, or creates one as a child so that it goes with
// this object. Both timers end the transfer through finish.
PictureDownload::PictureDownload(QNetworkAccessManager* manager, QObject* parent)
    : QObject(parent), m_manager(manager ? manager : new QNetworkAccessManager(this))
{
    m_idleTimer.setSingleShot(true);
    m_totalTimer.setSingleShot(true);
    connect(&m_idleTimer, &QTimer::timeout, this, [this] {
        // The detail names the limit that ran out: an idle limit of 30000 ms gives "no data for 30
        // s".
        finish({}, DownloadFailure{DownloadFailure::Kind::NoData,
                                   durationText(m_limits.idleTimeoutMs)});
    });
    connect(&m_totalTimer, &QTimer::timeout, this, [this] {
        finish({}, DownloadFailure{DownloadFailure::Kind::NotDoneInTime,
                                   durationText(m_limits.totalTimeoutMs)});
    });
}

// A transfer still running when this object is deleted ends without finished. Disconnecting first
// keeps abort's own signals from reaching an object being destroyed.
PictureDownload::~PictureDownload()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

// Returns false only when a transfer is already running. Otherwise it returns true, and the
// outcome arrives later through finished, never during this call. Each start takes a new transfer
// number, so steps queued for an earlier transfer see the number changed and do nothing.
bool PictureDownload::start(const QString& address)
{
    if (m_running)
        return false;
    m_running = true;
    const quint64 transfer = ++m_transfer;
    m_lastState = -1;
    m_body.clear();
    m_sslReason.clear();
    m_address = address;
    m_failure = {};
    qCDebug(lcNet) << "download" << address;

    // Every outcome reaches the caller the same way: through the event loop.
    const auto later = [this, transfer](auto&& step) {
        // The queued call has this object as its context, so it is dropped if the object is
        // deleted first.
        QMetaObject::invokeMethod(
            this,
            [this, transfer, step] {
                if (m_running && !m_ending && m_transfer == transfer)
                    step();
            },
            Qt::QueuedConnection);
    };

    const DownloadFailure problem = addressProblem(address);
    // A bad address still returns true. No request is made and no timer is started, and finished
    // later reports NoAddress, MalformedAddress or NotHttp.
    if (problem.failed()) {
        later([this, problem] { finish({}, problem); });
        return true;
    }

    QNetworkRequest request{QUrl(address, QUrl::StrictMode)};
    // Qt follows redirects itself but refuses one from https to http, reporting
    // InsecureRedirectError.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    // A chain with more hops than this ends with TooManyRedirectsError.
    request.setMaximumRedirectsAllowed(m_limits.maxRedirects);
    // The given CA certificates take the place of the default ones for this request only.
    if (!m_caCertificates.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(m_caCertificates);
        request.setSslConfiguration(tls);
    }

    // Queued before the request exists, so that it comes first even when Qt's
    // HTTP thread reports the end at once (a refused connection).
    later([this] { setState(StateConnecting); });
    QNetworkReply* reply = m_manager->get(request);
    m_reply = reply;
    // The buffer holds at most one byte over maxBytes, so a body larger than the cap still shows
    // itself to the size check in onReadyRead.
    reply->setReadBufferSize(std::min(ReplyBufferBytes, m_limits.maxBytes + 1));
    // The states follow the requests, not the sockets: Qt may open, reuse or
    // retry connections as it likes. A new connection is still a sign of life.
    connect(reply, &QNetworkReply::socketStartedConnecting, this, &PictureDownload::onProgress);
    connect(reply, &QNetworkReply::encrypted, this, [this] { setState(StateConnected); });
    connect(reply, &QNetworkReply::requestSent, this, [this] { setState(StateRequestSent); });
    connect(reply, &QNetworkReply::metaDataChanged, this, &PictureDownload::onMetaData);
    connect(reply, &QNetworkReply::readyRead, this, &PictureDownload::onReadyRead);
    connect(reply, &QNetworkReply::redirected, this, &PictureDownload::onRedirected);
    connect(reply, &QNetworkReply::sslErrors, this, &PictureDownload::onSslErrors);
    connect(reply, &QNetworkReply::downloadProgress, this, &PictureDownload::onProgress);
    connect(reply, &QNetworkReply::finished, this, &PictureDownload::onReplyFinished);

    // Only the idle timer is restarted by progress, so even a slow but steady transfer ends once
    // totalTimeoutMs has passed.
    m_idleTimer.start(m_limits.idleTimeoutMs);
    m_totalTimer.start(m_limits.totalTimeoutMs);
    return true;
}

// Ends the transfer at once, inside this call: the error state and finished(false, ...,
// "cancelled") are emitted before cancel returns.
void PictureDownload::cancel()
{
    if (!m_running || m_ending)
        return;
    finish({}, DownloadFailure{DownloadFailure::Kind::Cancelled});
}

// A repeat of the last state emits nothing and returns true. A false result tells the caller to
// stop touching this transfer.
bool PictureDownload::setState(int state)
{
    if (state == m_lastState)
        return true;
    m_lastState = state;
    qCDebug(lcNet) << transferStateText(state);
    const quint64 transfer = m_transfer;
    const QPointer<PictureDownload> self(this);
    emit stateChanged(state, transferStateText(state));
    // A slot may have cancelled the transfer, started another or deleted us.
    return self && m_running && !m_ending && m_transfer == transfer;
}

// The guard keeps a late signal from restarting the idle timer after finish has stopped it.
void PictureDownload::onProgress()
{
    if (m_running && !m_ending)
        m_idleTimer.start(m_limits.idleTimeoutMs);
}

void PictureDownload::onMetaData()
{
    onProgress();
    if (!m_reply)
        return;
    // A redirect is followed on its own (or refused): only the final answer
    // is received as the response.
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A Content-Length here would belong to the redirect page, not to the picture, so neither the
    // cap nor the reservation looks at it.
    if (status >= 300 && status < 400 && m_reply->hasRawHeader("Location"))
        return;
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    // A declared length over the cap fails before any body is read. An absent header gives an
    // invalid QVariant, and only the running check in onReadyRead then applies.
    if (length.isValid() && overCap(length.toLongLong())) {
        finish({}, DownloadFailure{DownloadFailure::Kind::TooLarge, sizeText(m_limits.maxBytes)});
        return;
    }
    // The announced length, once: the body then grows without a copy.
    if (length.isValid() && length.toLongLong() > m_body.capacity())
        m_body.reserve(qsizetype(length.toLongLong()));
    setState(StateReceivingResponse);
}

// Returns false when the transfer ended or was left behind during this call, either by the size
// cap or by a slot of stateChanged. onReplyFinished then must not finish it again.
bool PictureDownload::onReadyRead()
{
    onProgress();
    if (!m_reply || !setState(StateReceivingResponse))
        return false;
    const qint64 available = m_reply->bytesAvailable();
    // Checked before reading, against the total the body would hold after this read.
    if (overCap(m_body.size() + available)) {
        finish({}, DownloadFailure{DownloadFailure::Kind::TooLarge, sizeText(m_limits.maxBytes)});
        return false;
    }
    // Straight into the body, without a chunk of its own in between.
    const qsizetype before = m_body.size();
    // The body grows by the available count and is then cut back to what read returned; a failed
    // read (-1) leaves it as it was.
    m_body.resize(before + qsizetype(available));
    const qint64 got = m_reply->read(m_body.data() + before, available);
    m_body.resize(before + qsizetype(std::max<qint64>(got, 0)));
    return true;
}

// Bytes of a redirect response are dropped, so the body holds only the final answer. The
// connecting state is announced again because the last state differs from it.
void PictureDownload::onRedirected(const QUrl& url)
{
    qCDebug(lcNet) << "redirected to" << url.toString();
    onProgress();
    m_body.clear();
    setState(StateConnecting);
}

void PictureDownload::onSslErrors(const QList<QSslError>& errors)
{
    // Not ignored: the handshake fails and the reply finishes with an error.
    if (!errors.isEmpty() && m_sslReason.isEmpty())
        m_sslReason = errors.first().errorString();
}

void PictureDownload::onReplyFinished()
{
    // m_reply is null once finish has run.
    if (!m_reply)
        return;
    const QNetworkReply::NetworkError error = m_reply->error();
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool httpError = isHttpStatusError(error, status);
    // The body is read both for success and for an HTTP error, so an error page reaches the
    // caller. The partial data of a broken transfer is dropped.
    if (error == QNetworkReply::NoError || httpError) {
        // The rest of the body, which may not have been announced by readyRead.
        if (m_reply->bytesAvailable() > 0 && !onReadyRead())
            return;
    }
    const DownloadFailure badStatus{DownloadFailure::Kind::HttpStatus, QString::number(status)};
    // A status that Qt did not flag as an error but that lies outside 2xx, such as 1xx, still
    // fails as HttpStatus with the body kept. No status (0) and no error counts as success.
    if (httpError)
        finish(m_body, badStatus);
    else if (error != QNetworkReply::NoError)
        finish({}, failureOfReply());
    else if (status != 0 && (status < 200 || status > 299))
        finish(m_body, badStatus);
    else
        finish(m_body);
}

// Maps Qt's error to a kind; it reads m_reply, so it is only called while the reply is still set.
DownloadFailure PictureDownload::failureOfReply() const
{
    using Kind = DownloadFailure::Kind;
    switch (m_reply->error()) {
    case QNetworkReply::SslHandshakeFailedError:
        // The first sslErrors reason is more specific than the reply's own handshake text, so it
        // is preferred.
        return DownloadFailure{Kind::Tls,
                               !m_sslReason.isEmpty() ? m_sslReason : m_reply->errorString()};
    case QNetworkReply::InsecureRedirectError:
        return DownloadFailure{Kind::InsecureRedirect};
    case QNetworkReply::TooManyRedirectsError:
        return DownloadFailure{Kind::TooManyRedirects, QString::number(m_limits.maxRedirects)};
    case QNetworkReply::ProtocolUnknownError: {
        // Location is resolved against the reply's address, so a relative "/x" takes the http(s)
        // scheme and does not count as refused. Only a redirect to another scheme, such as ftp,
        // names that scheme.
        const QUrl target =
            m_reply->url().resolved(QUrl(QString::fromUtf8(m_reply->rawHeader("Location"))));
        if (m_reply->hasRawHeader("Location") && !isHttpScheme(target.scheme()))
            return DownloadFailure{Kind::RedirectRefused, target.scheme()};
        return DownloadFailure{Kind::UnsupportedProtocol};
    }
    case QNetworkReply::ConnectionRefusedError:
        return DownloadFailure{Kind::ConnectionRefused};
    case QNetworkReply::HostNotFoundError:
        return DownloadFailure{Kind::HostNotFound};
    case QNetworkReply::RemoteHostClosedError:
        return DownloadFailure{Kind::ConnectionClosed};
    default:
        return DownloadFailure{Kind::Network, m_reply->errorString()};
    }
}

// Every transfer ends here, and m_ending guards against re-entry. The steps run in order: record
// the failure, stop the timers, detach and abort the reply, announce the end states, then clear
// the flags and emit finished.
void PictureDownload::finish(const QByteArray& body, DownloadFailure failure)
{
    if (!m_running || m_ending)
        return;
    m_ending = true;
    const bool ok = !failure.failed();
    if (!ok)
        failure.address = m_address;
    // Set before state 11 is announced: whoever shows that state can say why.
    m_failure = failure;
    const QString reason = failure.englishText();
    m_idleTimer.stop();
    m_totalTimer.stop();
    if (QNetworkReply* reply = m_reply) {
        m_reply = nullptr;
        reply->disconnect(this);
        if (reply->isRunning())
            reply->abort();
        reply->deleteLater();
    }
    // Copied before m_body is cleared, because onReplyFinished passes m_body itself as body.
    const QByteArray handedOver = body;
    m_body.clear();
    if (ok)
        qCDebug(lcNet) << "downloaded" << handedOver.size() << "bytes from" << m_address;
    else
        qCInfo(lcNet) << "download of" << m_address << "failed:" << reason;

    const QPointer<PictureDownload> self(this);
    // Skips setState's repeat check, so the end states are always emitted. It reports false when a
    // slot deleted this object, and finish then stops before finished.
    const auto announce = [this, &self](int state) {
        m_lastState = state;
        emit stateChanged(state, transferStateText(state));
        return !self.isNull();
    };
    // A success announces two states, response received and then completed; a failure announces
    // only the error state.
    if (ok) {
        if (!announce(StateResponseReceived) || !announce(StateResponseCompleted))
            return;
    } else if (!announce(StateError)) {
        return;
    }
    // Cleared before finished is emitted, so a slot of finished may start a new transfer.
    m_ending = false;
    m_running = false;
    emit finished(ok, handedOver, reason);
}
