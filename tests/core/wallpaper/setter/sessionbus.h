// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A private D-Bus session bus with folders of its own for settings, data and
// runtime files, so that the desktop services it starts on demand (dconf,
// xfconfd) never read or write the settings of whoever runs the tests. The
// services end with the bus.

#include <QProcessEnvironment>
#include <QString>

#include <memory>

class QProcess;
class TempFolder;

class PrivateSessionBus
{
public:
    enum class Services
    {
        // The services installed on the machine start on demand (dconf, xfconfd).
        Installed,
        // Nothing starts on demand: a name is owned only by what the test runs,
        // whatever the machine has installed.
        None
    };

    explicit PrivateSessionBus(Services services = Services::Installed);
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // Starts dbus-daemon and returns once it gave its address.
    bool start(QString* error);

    // The environment for a program that should use this bus and these folders
    // (no X display, so nothing falls back to the developer's session).
    QProcessEnvironment environment() const { return m_environment; }
    QString configHome() const;

private:
    Services m_services;
    std::unique_ptr<TempFolder> m_root;
    std::unique_ptr<QProcess> m_daemon;
    QProcessEnvironment m_environment;
};
