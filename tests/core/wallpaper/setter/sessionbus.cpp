// SPDX-License-Identifier: GPL-3.0-or-later

#include "sessionbus.h"

#include "support/childenvironment.h"
#include "support/testfiles.h"

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

PrivateSessionBus::PrivateSessionBus(Services services)
    : m_services(services), m_root(std::make_unique<TempFolder>())
{
}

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
    return m_root->filePath("config"); // childEnvironment's XDG_CONFIG_HOME
}

bool PrivateSessionBus::start(QString* error)
{
    QProcessEnvironment env = childEnvironment(m_root->path());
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
    const QString listenAddress = "unix:path=" + env.value("XDG_RUNTIME_DIR") + "/private-test-bus";
    QStringList arguments = {"--session"};
    if (m_services == Services::None) {
        // The session configuration without its service folders.
        const QString config = m_root->filePath("bus.conf");
        const QString text = QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)");
        if (!writeFile(config, text.arg(listenAddress).toUtf8())) {
            *error = "cannot write " + config;
            return false;
        }
        arguments = {"--config-file=" + config};
    }
    arguments << QStringList{"--nofork", "--nopidfile", "--print-address=1",
                             "--address=" + listenAddress};
    m_daemon->start("dbus-daemon", arguments);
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
