// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/common/signalquit.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QtGlobal>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// [0] is written by the handler, [1] is watched by the event loop.
int g_signalSockets[2] = {-1, -1};

// Only async-signal-safe calls here; the event loop does the real work once the
// byte arrives.
void onTerminationSignal(int signal)
{
    const int savedErrno = errno;
    const char byte = char(signal);
    // Non-blocking: if the socket is full a quit is already on its way.
    [[maybe_unused]] const ssize_t written = ::write(g_signalSockets[0], &byte, 1);
    errno = savedErrno;
}

} // namespace

void quitOnTerminationSignals()
{
    if (g_signalSockets[0] != -1)
        return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        qWarning("quitOnTerminationSignals: called before the application object exists");
        return;
    }
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, g_signalSockets) !=
        0) {
        qWarning("quitOnTerminationSignals: socketpair failed: %s", std::strerror(errno));
        g_signalSockets[0] = g_signalSockets[1] = -1;
        return;
    }

    auto* notifier = new QSocketNotifier(g_signalSockets[1], QSocketNotifier::Read, app);
    QObject::connect(notifier, &QSocketNotifier::activated, app, [] {
        char bytes[64];
        while (::read(g_signalSockets[1], bytes, sizeof bytes) > 0) {
        }
        // exit(), not quit(): quit() asks every window to close first, and a
        // window that only hides on close would cancel it.
        QCoreApplication::exit(0);
    });

    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        if (::sigaction(signal, &action, nullptr) != 0)
            qWarning("quitOnTerminationSignals: sigaction(%d) failed: %s", signal,
                     std::strerror(errno));
    }
}
