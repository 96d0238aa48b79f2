#include "sessionbus.h"

#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

PrivateSessionBus::PrivateSessionBus() : m_root(std::make_unique<TempFolder>()) {}

PrivateSessionBus::~PrivateSessionBus()
{
    if (m_daemon && m_daemon->state() != QProcess::NotRunning) {
        m_daemon->terminate();
        if (!m_daemon->waitForFinished(5000)) {
            m_daemon->kill();
            m_daemon->waitForFinished(1000);
        }
    }
}

QString PrivateSessionBus::configHome() const
{
    return m_root->filePath("config");
}

bool PrivateSessionBus::start(QString* error)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
                             "GSETTINGS_SCHEMA_DIR", "XDG_CONFIG_DIRS", "DCONF_PROFILE"})
        env.remove(name);
    const struct
    {
        const char* variable;
        const char* folder;
    } folders[] = {{"HOME", "home"},
                   {"XDG_CONFIG_HOME", "config"},
                   {"XDG_DATA_HOME", "data"},
                   {"XDG_CACHE_HOME", "cache"},
                   {"XDG_RUNTIME_DIR", "run"}};
    for (const auto& f : folders) {
        const QString path = m_root->filePath(f.folder);
        QDir().mkpath(path);
        env.insert(f.variable, path);
    }
    QFile::setPermissions(m_root->filePath("run"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert("GSETTINGS_BACKEND", "dconf");

    m_daemon = std::make_unique<QProcess>();
    m_daemon->setProcessEnvironment(env);
    m_daemon->setStandardInputFile(QProcess::nullDevice());
    m_daemon->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const pid_t self = getpid();
    m_daemon->setChildProcessModifier([self] {
        // The bus must not outlive a test process that crashes or is killed.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != self)
            _exit(127);
    });
    m_daemon->start("dbus-daemon",
                    {"--session", "--nofork", "--nopidfile", "--print-address=1",
                     "--address=unix:path=" + m_root->filePath("run/private-test-bus")});
    if (!m_daemon->waitForStarted(10000)) {
        *error = "cannot start dbus-daemon (scripts/install-deps installs it): " +
                 m_daemon->errorString();
        return false;
    }
    while (!m_daemon->canReadLine()) {
        if (!m_daemon->waitForReadyRead(10000)) {
            *error = "dbus-daemon gave no address";
            return false;
        }
    }
    const QString address = QString::fromUtf8(m_daemon->readLine()).trimmed();
    if (address.isEmpty()) {
        *error = "dbus-daemon gave an empty address";
        return false;
    }
    env.insert("DBUS_SESSION_BUS_ADDRESS", address);
    m_environment = env;
    return true;
}
