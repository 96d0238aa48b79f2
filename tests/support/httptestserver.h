// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A small HTTP/1.1 server for tests, on 127.0.0.1 and a free port, run by the
// test's own event loop (no thread): it answers only while the test waits in
// an event loop. The test gives it a table of routes (fixed answers, stalled
// and endless bodies, redirects); unknown paths get a 404 page. Every
// connection carries one request and is closed after the answer.
//
// With Scheme::Https it speaks TLS with the self-signed certificate in
// support/tls/ (CN=127.0.0.1, made by support/tls/make-certificate.sh), which
// no client trusts unless told to (certificate()).

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

#include <memory>

class QTcpServer;
class QTcpSocket;

class HttpTestServer : public QObject
{
    Q_OBJECT
public:
    enum class Scheme
    {
        Http,
        Https
    };

    // How an endless body is sent.
    struct Stream
    {
        // Transfer-Encoding: chunked; otherwise no length at all (the body
        // would end when the connection closes).
        bool chunked = false;
        int chunkBytes = 64 * 1024;
        // 0: as fast as the client takes it; otherwise one chunk per interval.
        int intervalMs = 0;
    };

    explicit HttpTestServer(Scheme scheme = Scheme::Http, QObject* parent = nullptr);
    ~HttpTestServer() override;

    // Listens on 127.0.0.1 on a free port. False (with the reason in
    // errorString()) when it cannot.
    bool listen();
    QString errorString() const { return m_error; }
    quint16 port() const;
    // "http://127.0.0.1:<port>" or "https://…", without a trailing slash.
    QString baseUrl() const;
    // baseUrl() + path; `path` starts with "/".
    QString url(const QString& path) const;

    // A fixed answer with Content-Length.
    void serve(const QString& path, const QByteArray& body,
               const QByteArray& contentType = "application/octet-stream", int status = 200);
    // Headers announcing `announcedLength` bytes, then `firstBytes`, then
    // nothing: the connection stays open until the client gives up.
    void serveStalled(const QString& path, const QByteArray& firstBytes, qint64 announcedLength);
    // A body that never ends. It stops only when the client goes away (or,
    // as a safety net, after 1 GiB).
    void serveEndless(const QString& path, const Stream& stream);
    void serveEndless(const QString& path) { serveEndless(path, Stream{}); }
    // A redirect to `location` (absolute, or relative to this server).
    void serveRedirect(const QString& path, const QString& location, int status = 302);

    // How many requests arrived for `path` (query ignored), routed or not.
    int requestCount(const QString& path) const { return m_requests.value(path); }
    // Body bytes handed to the sockets for `path`, all connections together.
    qint64 bodyBytesSent(const QString& path) const { return m_bodyBytes.value(path); }

    // The certificate an HTTPS server presents, for clients that must trust it.
    static QSslCertificate certificate();

private:
    struct Route;
    class Listener;

    void onConnection(QTcpSocket* socket);
    void onRequest(QTcpSocket* socket, const QString& path);
    void startStream(QTcpSocket* socket, const QString& path, const Stream& stream);

    Scheme m_scheme;
    std::unique_ptr<Listener> m_listener;
    QHash<QString, std::shared_ptr<Route>> m_routes;
    QHash<QString, int> m_requests;
    QHash<QString, qint64> m_bodyBytes;
    QString m_error;
};
