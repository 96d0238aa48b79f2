// SPDX-License-Identifier: GPL-3.0-or-later

#include "recordingportal.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QTimer>

#include <fcntl.h>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kObject = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString kRequestPrefix = QStringLiteral("/org/freedesktop/portal/desktop/request/");

QAtomicInteger<int> portalConnections;

} // namespace

// One request's object, for the caller to close.
class RequestObject : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")
public:
    RequestObject(RecordingPortal* portal, QString path, QObject* parent)
        : QObject(parent), m_portal(portal), m_path(std::move(path))
    {
    }

public Q_SLOTS:
    void Close()
    {
        const QMutexLocker lock(&m_portal->m_mutex);
        m_portal->m_record.closed << m_path;
    }

private:
    RecordingPortal* m_portal;
    QString m_path;
};

class PortalObject : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Wallpaper")
public:
    explicit PortalObject(RecordingPortal* portal) : m_portal(portal) {}

public Q_SLOTS:
    QDBusObjectPath SetWallpaperFile(const QString& parentWindow,
                                     const QDBusUnixFileDescriptor& file,
                                     const QVariantMap& options)
    {
        RecordingPortal::Call call;
        call.parentWindow = parentWindow;
        call.options = options;
        if (file.isValid()) {
            call.accessMode = fcntl(file.fileDescriptor(), F_GETFL) & O_ACCMODE;
            QFile in;
            if (in.open(file.fileDescriptor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
                call.bytes = in.readAll();
        }
        const QString caller = message().service();
        const RecordingPortal::Answer answer = m_portal->m_answer;
        call.requestPath =
            answer == RecordingPortal::Answer::OnItsOwnPath
                ? QString(kRequestPrefix + QStringLiteral("own/%1").arg(++m_ownRequests))
                : QString(kRequestPrefix + caller.mid(1).replace(u'.', u'_') + u'/' +
                          options.value(QStringLiteral("handle_token")).toString());
        {
            const QMutexLocker lock(&m_portal->m_mutex);
            m_portal->m_record.calls << call;
        }
        if (answer == RecordingPortal::Answer::Refuse) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotAllowed"),
                           QStringLiteral("Wallpaper changes are not allowed here"));
            return {};
        }
        connection().registerObject(call.requestPath,
                                    new RequestObject(m_portal, call.requestPath, this),
                                    QDBusConnection::ExportAllSlots);

        QDBusMessage response = QDBusMessage::createTargetedSignal(
            caller, call.requestPath, kRequestInterface, QStringLiteral("Response"));
        response << m_portal->m_response << QVariantMap();
        const QString connectionName = connection().name();
        const auto respond = [connectionName, response] {
            QDBusConnection(connectionName).send(response);
        };
        switch (answer) {
        case RecordingPortal::Answer::BeforeReply:
            respond();
            break;
        case RecordingPortal::Answer::AfterReply:
            QTimer::singleShot(0, this, respond);
            break;
        case RecordingPortal::Answer::OnItsOwnPath: {
            // The caller can only listen once the reply has named the path,
            // so the answer is repeated until it has had time to.
            auto* again = new QTimer(this);
            auto count = std::make_shared<int>(0);
            connect(again, &QTimer::timeout, this, [again, count, respond] {
                respond();
                if (++*count >= 250)
                    again->stop();
            });
            again->start(20);
            break;
        }
        default:
            break;
        }
        return QDBusObjectPath(call.requestPath);
    }

private:
    RecordingPortal* m_portal;
    int m_ownRequests = 0;
};

// A portal whose backends do nothing with wallpapers: it exports another interface.
class SettingsOnlyPortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public Q_SLOTS:
    uint ReadVersion() { return 1; }
};

RecordingPortal::RecordingPortal(QString busAddress, Answer answer, uint response)
    : m_busAddress(std::move(busAddress)),
      m_connectionName(QStringLiteral("recording-portal-%1").arg(++portalConnections)),
      m_answer(answer), m_response(response)
{
}

RecordingPortal::~RecordingPortal()
{
    QDBusConnection::disconnectFromBus(m_connectionName);
    if (m_object)
        m_object.release()->deleteLater(); // with its thread, which ends now
    m_thread.quit();
    m_thread.wait();
}

bool RecordingPortal::start(QString* error)
{
    QDBusConnection bus = QDBusConnection::connectToBus(m_busAddress, m_connectionName);
    if (!bus.isConnected()) {
        *error = "the recording portal cannot connect: " + bus.lastError().message();
        return false;
    }
    if (m_answer == Answer::NoWallpaper)
        m_object = std::make_unique<SettingsOnlyPortal>();
    else
        m_object = std::make_unique<PortalObject>(this);
    m_thread.start();
    m_object->moveToThread(&m_thread);
    if (!bus.registerObject(kObject, m_object.get(), QDBusConnection::ExportAllSlots) ||
        !bus.registerService(kService)) {
        *error = "the recording portal cannot take its name: " + bus.lastError().message();
        return false;
    }
    return true;
}

RecordingPortal::Record RecordingPortal::record() const
{
    const QMutexLocker lock(&m_mutex);
    return m_record;
}

#include "recordingportal.moc"
