// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/httptestserver.h"

#include <QFile>
#include <QHostAddress>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <functional>

#ifndef PARVELA_TEST_TLS_DIR
#error "PARVELA_TEST_TLS_DIR names the folder of the test server's certificate"
#endif

namespace {

// A request head larger than this is not a test's request.
constexpr qsizetype MaxRequestHead = 64 * 1024;
// An endless body stops here at the latest, should a client never give up.
constexpr qint64 EndlessSafetyNet = qint64(1) << 30;
// An endless body is kept at most this far ahead of the client.
constexpr qint64 StreamAhead = 256 * 1024;

// Reads a file from the fixture folder fixed at build time; a file that cannot be opened gives an
// empty array, which leaves the certificate null and makes listen() fail for Https.
QByteArray readFixture(const char* name)
{
    QFile file(QStringLiteral(PARVELA_TEST_TLS_DIR "/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Only fills the status line; a code not listed still gets a well-formed line with a generic
// phrase.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

// Status line, each header ended by CRLF, then the blank line that closes the head; callers append
// any body.
QByteArray head(int status, const QList<QByteArray>& headers)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    for (const QByteArray& header : headers)
        out += header + "\r\n";
    return out + "\r\n";
}

} // namespace

// One configured answer for a path; which fields count depends on kind: body for Fixed and
// Stalled, announcedLength for Stalled, location for Redirect, stream for Endless, status for
// Fixed and Redirect.
struct HttpTestServer::Route
{
    enum class Kind
    {
        Fixed,
        Stalled,
        Endless,
        Redirect
    };
    Kind kind = Kind::Fixed;
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    qint64 announcedLength = 0;
    QByteArray location;
    Stream stream;
};

class HttpTestServer::Listener : public QTcpServer
{
public:
    Listener(bool tls, std::function<void(QTcpSocket*)> onSocket)
        : m_tls(tls), m_onSocket(std::move(onSocket))
    {
    }

protected:
    // Sockets are children of the listener, so destroying it closes and frees all open
    // connections; each also deletes itself on disconnect.
    void incomingConnection(qintptr descriptor) override
    {
        QTcpSocket* socket = m_tls ? new QSslSocket(this) : new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // For Https each connection presents the fixture certificate and key and asks no
        // certificate of the client.
        if (auto* tlsSocket = qobject_cast<QSslSocket*>(socket)) {
            QSslConfiguration config = QSslConfiguration::defaultConfiguration();
            config.setLocalCertificate(HttpTestServer::certificate());
            config.setPrivateKey(QSslKey(readFixture("server.key"), QSsl::Rsa));
            config.setPeerVerifyMode(QSslSocket::VerifyNone);
            tlsSocket->setSslConfiguration(config);
            // A client that refuses the certificate ends the handshake: drop the socket.
            connect(tlsSocket, &QSslSocket::errorOccurred, tlsSocket, &QObject::deleteLater);
            tlsSocket->startServerEncryption();
        }
        // The socket is handed over right after encryption starts; readyRead on a QSslSocket
        // reports only decrypted data, so onConnection reads both schemes alike.
        m_onSocket(socket);
    }

private:
    bool m_tls;
    std::function<void(QTcpSocket*)> m_onSocket;
};

HttpTestServer::HttpTestServer(Scheme scheme, QObject* parent) : QObject(parent), m_scheme(scheme)
{
    m_listener = std::make_unique<Listener>(scheme == Scheme::Https,
                                            [this](QTcpSocket* socket) { onConnection(socket); });
}

HttpTestServer::~HttpTestServer()
{
    // The connections go first: their handlers count into this object.
    m_listener.reset();
}

bool HttpTestServer::listen()
{
    if (m_scheme == Scheme::Https && certificate().isNull()) {
        m_error = "no test certificate in " PARVELA_TEST_TLS_DIR;
        return false;
    }
    // Port 0 lets the system pick a free loopback port; port() and the URLs mean something only
    // after this succeeds.
    if (!m_listener->listen(QHostAddress::LocalHost, 0)) {
        m_error = m_listener->errorString();
        return false;
    }
    return true;
}

quint16 HttpTestServer::port() const
{
    return m_listener->serverPort();
}

QString HttpTestServer::baseUrl() const
{
    return QString(m_scheme == Scheme::Https ? "https" : "http") +
           "://127.0.0.1:" + QString::number(port());
}

QString HttpTestServer::url(const QString& path) const
{
    return baseUrl() + path;
}

void HttpTestServer::serve(const QString& path, const QByteArray& body,
                           const QByteArray& contentType, int status)
{
    auto route = std::make_shared<Route>();
    route->kind = Route::Kind::Fixed;
    route->status = status;
    route->contentType = contentType;
    route->body = body;
    // insert replaces any earlier route for the same path, whatever its kind.
    m_routes.insert(path, route);
}

void HttpTestServer::serveStalled(const QString& path, const QByteArray& firstBytes,
                                  qint64 announcedLength)
{
    auto route = std::make_shared<Route>();
    route->kind = Route::Kind::Stalled;
    route->body = firstBytes;
    route->announcedLength = announcedLength;
    m_routes.insert(path, route);
}

void HttpTestServer::serveEndless(const QString& path, const Stream& stream)
{
    auto route = std::make_shared<Route>();
    route->kind = Route::Kind::Endless;
    route->stream = stream;
    m_routes.insert(path, route);
}

void HttpTestServer::serveRedirect(const QString& path, const QString& location, int status)
{
    auto route = std::make_shared<Route>();
    route->kind = Route::Kind::Redirect;
    route->status = status;
    route->location = location.toUtf8();
    m_routes.insert(path, route);
}

QSslCertificate HttpTestServer::certificate()
{
    // Loaded once, on first use, and shared by every server and connection after that.
    static const QSslCertificate certificate(readFixture("server.crt"), QSsl::Pem);
    return certificate;
}

void HttpTestServer::onConnection(QTcpSocket* socket)
{
    // The request head is gathered here; the body of a GET is empty.
    auto buffer = std::make_shared<QByteArray>();
    // The shared buffer outlives each readyRead call and gathers data until the blank line ending
    // the head arrives.
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
        *buffer += socket->readAll();
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0) {
            // Without an end of head, more than MaxRequestHead bytes drops the connection.
            if (buffer->size() > MaxRequestHead)
                socket->abort();
            return;
        }
        // The request line splits on spaces into method, target and version; fewer than three
        // parts aborts.
        const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
        // One request per connection: anything after the head is ignored.
        disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
        if (requestLine.size() < 3) {
            socket->abort();
            return;
        }
        // Only the path of the target picks the route, so "/a?x=1" is served as "/a".
        onRequest(socket, QUrl(QString::fromLatin1(requestLine.at(1))).path());
    });
}

void HttpTestServer::onRequest(QTcpSocket* socket, const QString& path)
{
    // Each request is counted, unknown paths included.
    ++m_requests[path];
    const std::shared_ptr<Route> route = m_routes.value(path);
    if (!route) {
        const QByteArray page = "<html><body>no such page</body></html>";
        socket->write(head(404, {"Content-Type: text/html", "Connection: close",
                                 "Content-Length: " + QByteArray::number(page.size())}) +
                      page);
        // Body bytes are counted as written to the socket, not as received by the client.
        m_bodyBytes[path] += page.size();
        socket->disconnectFromHost();
        return;
    }
    switch (route->kind) {
    case Route::Kind::Fixed:
        socket->write(
            head(route->status, {"Content-Type: " + route->contentType, "Connection: close",
                                 "Content-Length: " + QByteArray::number(route->body.size())}) +
            route->body);
        m_bodyBytes[path] += route->body.size();
        socket->disconnectFromHost();
        break;
    // Announces announcedLength, sends only the first bytes and leaves the connection open, so the
    // client waits for the rest.
    case Route::Kind::Stalled:
        socket->write(head(200, {"Content-Type: application/octet-stream", "Connection: close",
                                 "Content-Length: " + QByteArray::number(route->announcedLength)}) +
                      route->body);
        m_bodyBytes[path] += route->body.size();
        break;
    // A redirect carries only the Location header and an empty body.
    case Route::Kind::Redirect:
        socket->write(head(route->status, {"Location: " + route->location, "Connection: close",
                                           "Content-Length: 0"}));
        socket->disconnectFromHost();
        break;
    case Route::Kind::Endless:
        startStream(socket, path, route->stream);
        break;
    }
}

void HttpTestServer::startStream(QTcpSocket* socket, const QString& path, const Stream& stream)
{
    // There is no Content-Length: the body is framed in chunks when chunked, and otherwise runs
    // until the connection closes.
    QList<QByteArray> headers = {"Content-Type: application/octet-stream", "Connection: close"};
    if (stream.chunked)
        headers << "Transfer-Encoding: chunked";
    socket->write(head(200, headers));

    // Each write is chunkBytes of 'x'; chunked mode frames it with the size in hex, so 4096 bytes
    // go out as "1000", CRLF, the data, CRLF.
    QByteArray data(stream.chunkBytes, 'x');
    if (stream.chunked)
        data = QByteArray::number(stream.chunkBytes, 16) + "\r\n" + data + "\r\n";
    auto sent = std::make_shared<qint64>(0);
    const QPointer<QTcpSocket> guarded(socket);
    const auto sendChunk = [this, guarded, path, data, sent, stream] {
        if (!guarded || guarded->state() != QAbstractSocket::ConnectedState)
            return;
        // After EndlessSafetyNet bytes, 1 GiB, the connection is aborted.
        if (*sent >= EndlessSafetyNet) {
            guarded->abort();
            return;
        }
        guarded->write(data);
        *sent += stream.chunkBytes;
        m_bodyBytes[path] += stream.chunkBytes;
    };
    // With an interval, one chunk goes out at once and one more per tick; the timer is a child of
    // the socket and goes with it.
    if (stream.intervalMs > 0) {
        auto* timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket, sendChunk);
        timer->start(stream.intervalMs);
        sendChunk();
        return;
    }
    // As fast as the client reads: keep a little ahead of what left the socket.
    const auto fill = [guarded, sendChunk] {
        while (guarded && guarded->state() == QAbstractSocket::ConnectedState &&
               guarded->bytesToWrite() < StreamAhead)
            sendChunk();
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, fill);
    fill();
}
