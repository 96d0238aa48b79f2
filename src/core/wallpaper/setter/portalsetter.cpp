// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/wallpaper/setter/portalsetter.h"

#include <QAtomicInteger>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QObject>
#include <QRandomGenerator>
#include <QTimer>
#include <QVariantMap>

#include <cerrno>
#include <fcntl.h>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kObject = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kWallpaperInterface = QStringLiteral("org.freedesktop.portal.Wallpaper");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString kRequestPrefix = QStringLiteral("/org/freedesktop/portal/desktop/request/");

// How the portal's Response says a request ended.
enum ResponseCode : uint
{
    Success = 0,
    Cancelled = 1,
    Ended = 2
};

QString portalName()
{
    return QStringLiteral("the desktop portal (%1)").arg(kService);
}

QString seconds(std::chrono::milliseconds time)
{
    return QString::number(double(time.count()) / 1000.0, 'g', 3) + QStringLiteral(" s");
}

// The session bus, or a connection of its own to the bus at `address`, which
// is let go with this object.
class PortalBus
{
public:
    explicit PortalBus(const QString& address)
        : m_name(address.isEmpty() ? QString()
                                   : QStringLiteral("parvela-portal-%1").arg(++s_connections)),
          m_connection(address.isEmpty() ? QDBusConnection::sessionBus()
                                         : QDBusConnection::connectToBus(address, m_name))
    {
    }
    ~PortalBus()
    {
        if (!m_name.isEmpty())
            QDBusConnection::disconnectFromBus(m_name);
    }
    PortalBus(const PortalBus&) = delete;
    PortalBus& operator=(const PortalBus&) = delete;

    QDBusConnection& connection() { return m_connection; }

private:
    static inline QAtomicInteger<quint64> s_connections;
    QString m_name;
    QDBusConnection m_connection;
};

// In words, why the portal answered the call itself with an error.
QString callRefusal(const QDBusError& error, std::chrono::milliseconds timeout)
{
    QDBusError::ErrorType type = error.type();
    if (error.name() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        type = QDBusError::ServiceUnknown;
    switch (type) {
    case QDBusError::ServiceUnknown:
        return QStringLiteral("no desktop portal (%1) is on the session bus (it comes with "
                              "xdg-desktop-portal): %2")
            .arg(kService, error.message());
    case QDBusError::UnknownObject:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownMethod:
        return QStringLiteral("%1 has no Wallpaper interface for this desktop: %2")
            .arg(portalName(), error.message());
    case QDBusError::NoReply:
    case QDBusError::Timeout:
    case QDBusError::TimedOut:
        return QStringLiteral("%1 gave no answer within %2").arg(portalName(), seconds(timeout));
    default:
        break;
    }
    return QStringLiteral("%1 refused the wallpaper: %2 (%3)")
        .arg(portalName(), error.message(), error.name());
}

} // namespace

// Takes the portal's Response for one request and ends the wait for it.
class PortalResponse : public QObject
{
    Q_OBJECT
public:
    bool answered = false;
    bool wellFormed = false;
    uint code = Ended;
    QEventLoop* waiting = nullptr;

public Q_SLOTS:
    void take(const QDBusMessage& message)
    {
        if (answered)
            return;
        answered = true;
        const QList<QVariant> arguments = message.arguments();
        wellFormed = !arguments.isEmpty() && arguments.first().metaType().id() == QMetaType::UInt;
        if (wellFormed)
            code = arguments.first().toUInt();
        if (waiting)
            waiting->quit();
    }
};

PortalSetter::PortalSetter(WallpaperSetterOptions options, QString busAddress,
                           std::chrono::milliseconds timeout)
    : WallpaperSetter(std::move(options)), m_busAddress(std::move(busAddress)), m_timeout(timeout)
{
}

PortalSetter::~PortalSetter() = default;

bool PortalSetter::apply(const Request& request, QString* error)
{
    const QDeadlineTimer deadline(m_timeout);
    PortalBus bus(m_busAddress);
    QDBusConnection& connection = bus.connection();
    if (!connection.isConnected()) {
        return fail(error, QStringLiteral("%1 cannot be reached: there is no session bus (%2)")
                               .arg(portalName(), connection.lastError().message()));
    }
    if (!(connection.connectionCapabilities() & QDBusConnection::UnixFileDescriptorPassing)) {
        return fail(error, QStringLiteral("%1 cannot be handed the picture: the session bus "
                                          "does not pass open files")
                               .arg(portalName()));
    }

    // The portal asks for the file open, not its name, so that a sandboxed
    // program can hand over what it may read; read-only is all it needs, and
    // the descriptor must not leak into the programs Parvela starts.
    const int fd =
        ::open(QFile::encodeName(request.file).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return fail(error, QStringLiteral("cannot open %1 for %2: %3")
                               .arg(request.file, portalName(), qt_error_string(errno)));
    }
    QDBusUnixFileDescriptor file;
    file.giveFileDescriptor(fd); // closed when the last copy goes, after the call

    // The portal names the request object after our token, and may answer
    // before its reply reaches us: listen on that path before asking, or the
    // answer can be gone before anyone waits for it.
    const QString token =
        QStringLiteral("parvela%1")
            .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    const QString sender = connection.baseService().mid(1).replace(u'.', u'_');
    const QString predicted = kRequestPrefix + sender + u'/' + token;

    PortalResponse response;
    QStringList listened;
    const auto listen = [&](const QString& path) {
        if (!connection.connect(kService, path, kRequestInterface, QStringLiteral("Response"),
                                &response, SLOT(take(QDBusMessage))))
            return false;
        listened << path;
        return true;
    };
    const auto stopListening = [&] {
        for (const QString& path : std::as_const(listened)) {
            connection.disconnect(kService, path, kRequestInterface, QStringLiteral("Response"),
                                  &response, SLOT(take(QDBusMessage)));
        }
    };
    if (!listen(predicted)) {
        return fail(error, QStringLiteral("cannot wait for the answer of %1: %2")
                               .arg(portalName(), connection.lastError().message()));
    }

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kObject, kWallpaperInterface,
                                                       QStringLiteral("SetWallpaperFile"));
    const QVariantMap options{{QStringLiteral("handle_token"), token},
                              {QStringLiteral("set-on"), QStringLiteral("background")},
                              {QStringLiteral("show-preview"), false}};
    call << QString() << QVariant::fromValue(file) << options;
    const QDBusMessage reply =
        connection.call(call, QDBus::Block, int(std::max<qint64>(1, deadline.remainingTime())));
    call = {};
    file = {};

    if (reply.type() != QDBusMessage::ReplyMessage) {
        stopListening();
        return fail(error, callRefusal(QDBusError(reply), m_timeout));
    }
    const QList<QVariant> replied = reply.arguments();
    if (replied.isEmpty() || replied.first().metaType() != QMetaType::fromType<QDBusObjectPath>()) {
        stopListening();
        return fail(error, QStringLiteral("%1 answered SetWallpaperFile with %2 instead of a "
                                          "request")
                               .arg(portalName(), reply.signature()));
    }
    // Portals older than the handle_token option name the request themselves.
    const QString handle = replied.first().value<QDBusObjectPath>().path();
    if (handle != predicted && !listen(handle)) {
        stopListening();
        return fail(error, QStringLiteral("cannot wait for the answer of %1: %2")
                               .arg(portalName(), connection.lastError().message()));
    }

    if (!response.answered && !deadline.hasExpired()) {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(std::max<qint64>(1, deadline.remainingTime()));
        response.waiting = &loop;
        loop.exec();
        response.waiting = nullptr;
    }
    stopListening();

    if (!response.answered) {
        // Whatever the portal still shows for it goes away with the request.
        connection.send(QDBusMessage::createMethodCall(kService, handle, kRequestInterface,
                                                       QStringLiteral("Close")));
        return fail(
            error,
            QStringLiteral("%1 gave no answer within %2").arg(portalName(), seconds(m_timeout)));
    }
    if (!response.wellFormed) {
        return fail(error, QStringLiteral("%1 ended the request with an answer that is not a "
                                          "response code")
                               .arg(portalName()));
    }
    switch (response.code) {
    case Success:
        return true;
    case Cancelled:
        return fail(
            error,
            QStringLiteral("%1 says the change was cancelled by the user").arg(portalName()));
    case Ended:
        return fail(
            error,
            QStringLiteral("%1 ended the change without setting the wallpaper").arg(portalName()));
    default:
        break;
    }
    return fail(error, QStringLiteral("%1 ended the change with the unknown response %2")
                           .arg(portalName())
                           .arg(response.code));
}

#include "portalsetter.moc"
