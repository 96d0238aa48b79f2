// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// One HTTP(S) GET of a picture into memory, reported through the transfer
// states the status bar and the preview loader show (00 icNone … 12
// icResponseCompleted). Asynchronous: start() returns at once, the states and
// the one finished() come from the event loop.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QSslError>
#include <QString>
#include <QTimer>

class QNetworkAccessManager;
class QNetworkReply;

// The transfer states, numbered as the status texts show them.
enum TransferState : int
{
    StateNone = 0,
    StateResolvingHost = 1,
    StateHostResolved = 2,
    StateConnecting = 3,
    StateConnected = 4,
    StateRequesting = 5,
    StateRequestSent = 6,
    StateReceivingResponse = 7,
    StateResponseReceived = 8,
    StateDisconnecting = 9,
    StateDisconnected = 10,
    StateError = 11,
    StateResponseCompleted = 12
};

// "00 icNone" … "12 icResponseCompleted"; "unknow (n)" for any other n.
QString transferStateText(int state);

// Lets every QNetworkAccessManager of the program follow the desktop's proxy
// settings (environment, libproxy). The program calls it once at start-up,
// before the first download.
void useSystemProxy();

// Why a transfer failed, as data rather than a sentence: the log takes the
// English one (englishText), the window says it in the user's language.
struct DownloadFailure
{
    enum class Kind
    {
        None,
        NoAddress,
        MalformedAddress,
        NotHttp,          // detail: the address's scheme
        NoData,           // detail: how long nothing came ("30 s")
        NotDoneInTime,    // detail: the whole transfer's limit ("5 min")
        TooLarge,         // detail: the cap ("64 MiB")
        HttpStatus,       // detail: the status number ("404")
        Tls,              // detail: the TLS library's reason
        InsecureRedirect, // from https to http
        TooManyRedirects, // detail: how many are followed
        RedirectRefused,  // detail: the scheme redirected to
        UnsupportedProtocol,
        ConnectionRefused,
        HostNotFound,
        ConnectionClosed,
        Network, // detail: the network layer's own reason
        Cancelled
    };
    DownloadFailure() = default;
    explicit DownloadFailure(Kind kind, QString detail = {}, QString address = {})
        : kind(kind), detail(std::move(detail)), address(std::move(address))
    {
    }

    Kind kind = Kind::None;
    QString detail;
    QString address;

    bool failed() const { return kind != Kind::None; }
    // The reason in the log's words: "HTTP 404", "no data for 30 s", "TLS: …".
    QString englishText() const;
};

// What a background program allows one picture download.
struct DownloadLimits
{
    // No byte (nor any other sign of progress) for this long: the transfer fails.
    int idleTimeoutMs = 30 * 1000;
    // The whole transfer, redirects included, must end within this.
    int totalTimeoutMs = 5 * 60 * 1000;
    // A larger body (announced or received) fails the transfer; at most this
    // much is ever held.
    qint64 maxBytes = qint64(64) * 1024 * 1024;
    // Redirects followed, within http/https and never from https to http.
    int maxRedirects = 10;
};

class PictureDownload : public QObject
{
    Q_OBJECT
public:
    // Uses `manager` when given (it must outlive this object), otherwise a
    // manager of its own.
    explicit PictureDownload(QNetworkAccessManager* manager = nullptr, QObject* parent = nullptr);
    ~PictureDownload() override;

    void setLimits(const DownloadLimits& limits) { m_limits = limits; }
    const DownloadLimits& limits() const { return m_limits; }

    // Trusts only these certificate authorities instead of the system's
    // (tests trust their own server's certificate this way). Empty: the system's.
    void setCaCertificates(const QList<QSslCertificate>& certificates)
    {
        m_caCertificates = certificates;
    }

    // Starts fetching `address`. False, with nothing emitted, while a transfer
    // runs. Otherwise true, and exactly one finished() follows, never from
    // inside this call: an address that is not http or https ends the
    // transfer at once with state 11.
    bool start(const QString& address);
    // Ends a running transfer with state 11 and finished(false, {},
    // "cancelled"). Nothing when idle. May be called from a slot of this
    // object's signals; the object may be deleted right after it returns.
    void cancel();

    bool isRunning() const { return m_running; }
    // Why the last transfer failed; Kind::None while one runs or after a
    // success. Already set when state 11 is announced.
    const DownloadFailure& lastFailure() const { return m_failure; }

signals:
    // Every state the transfer passes, with its status text. The last one of
    // a transfer is 12 (success) or 11 (failure).
    void stateChanged(int state, const QString& text);
    // The end of the transfer. `body` is what the server sent: the picture, or
    // the error page of an HTTP error status; empty after a transport failure
    // (time-out, size cap, TLS, redirect, connection). `reason` says why a
    // transfer failed ("HTTP 404", "no data for 30 s", "TLS: …"); empty on success.
    void finished(bool ok, const QByteArray& body, const QString& reason);

private:
    // Emits `state` unless it is the current one. False when a slot ended the
    // transfer (or deleted this object): the caller must return at once.
    bool setState(int state);
    void onMetaData();
    // Takes what has arrived; false when the transfer ended meanwhile.
    bool onReadyRead();
    void onRedirected(const QUrl& url);
    void onSslErrors(const QList<QSslError>& errors);
    void onReplyFinished();
    void onProgress();
    // Ends the transfer: stops and drops the reply, emits the end states and
    // finished(). Returns at once if the object went away in a slot.
    void finish(const QByteArray& body, DownloadFailure failure = {});
    DownloadFailure failureOfReply() const;
    bool overCap(qint64 bytes) const { return bytes > m_limits.maxBytes; }

    QNetworkAccessManager* m_manager = nullptr;
    DownloadLimits m_limits;
    QList<QSslCertificate> m_caCertificates;

    bool m_running = false;
    // Set while finish() emits the end states: cancel() does nothing then.
    bool m_ending = false;
    // Counts accepted starts, so that queued work of an ended transfer does nothing.
    quint64 m_transfer = 0;
    int m_lastState = -1;
    QPointer<QNetworkReply> m_reply;
    QByteArray m_body;
    QString m_sslReason;
    QString m_address;
    DownloadFailure m_failure;
    QTimer m_idleTimer;
    QTimer m_totalTimer;
};
