// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/wallpaper/setter/waylandprobe.h"

#include "core/logging.h"

#include <QByteArray>
#include <QDeadlineTimer>

#ifdef PARVELA_HAVE_WAYLAND_CLIENT

#include <wayland-client.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

struct RegistryState
{
    bool layerShell = false;
    bool done = false;
};

void onGlobal(void* data, wl_registry*, uint32_t, const char* interface, uint32_t)
{
    if (std::strcmp(interface, "zwlr_layer_shell_v1") == 0)
        static_cast<RegistryState*>(data)->layerShell = true;
}

void onGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registryListener = {onGlobal, onGlobalRemove};

void onSyncDone(void* data, wl_callback*, uint32_t)
{
    static_cast<RegistryState*>(data)->done = true;
}

const wl_callback_listener syncListener = {onSyncDone};

// The socket the way libwayland finds it: an absolute WAYLAND_DISPLAY is the
// path itself, else it lies in XDG_RUNTIME_DIR.
QByteArray socketPath(const QProcessEnvironment& environment)
{
    const QString display = environment.value(QStringLiteral("WAYLAND_DISPLAY"));
    if (display.isEmpty())
        return {};
    if (display.startsWith(u'/'))
        return display.toLocal8Bit();
    const QString runtime = environment.value(QStringLiteral("XDG_RUNTIME_DIR"));
    if (runtime.isEmpty())
        return {};
    return (runtime + u'/' + display).toLocal8Bit();
}

// The socket connected, or -1. A compositor that hangs cannot hold up the
// connect itself: the socket is non-blocking until it is connected.
int connectWithin(const QByteArray& path, QDeadlineTimer deadline)
{
    sockaddr_un address{};
    if (path.size() >= qsizetype(sizeof(address.sun_path)))
        return -1;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        if (errno != EINPROGRESS && errno != EAGAIN) {
            ::close(fd);
            return -1;
        }
        pollfd p{fd, POLLOUT, 0};
        int soError = 0;
        socklen_t length = sizeof(soError);
        if (::poll(&p, 1, int(deadline.remainingTime())) != 1 ||
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &length) != 0 || soError != 0) {
            ::close(fd);
            return -1;
        }
    }
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

// Runs the display's events until `state.done` or the deadline, without ever
// blocking past it.
bool roundTripWithin(wl_display* display, RegistryState& state, QDeadlineTimer deadline)
{
    const int fd = wl_display_get_fd(display);
    while (!state.done) {
        while (wl_display_prepare_read(display) != 0) {
            if (wl_display_dispatch_pending(display) < 0)
                return false;
        }
        if (state.done) {
            wl_display_cancel_read(display);
            break;
        }
        wl_display_flush(display);
        pollfd p{fd, POLLIN, 0};
        const qint64 left = deadline.remainingTime();
        if (left <= 0 || ::poll(&p, 1, int(left)) != 1) {
            wl_display_cancel_read(display);
            return false;
        }
        if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0)
            return false;
    }
    return true;
}

} // namespace

LayerShellSupport probeLayerShell(const QProcessEnvironment& environment, int timeoutMs)
{
    const QByteArray path = socketPath(environment);
    if (path.isEmpty())
        return LayerShellSupport::Unknown;
    const QDeadlineTimer deadline(timeoutMs);
    const int fd = connectWithin(path, deadline);
    if (fd < 0) {
        qCInfo(lcWallpaper) << "no Wayland compositor answers at" << path;
        return LayerShellSupport::Unknown;
    }
    // The display owns the socket from here on.
    wl_display* display = wl_display_connect_to_fd(fd);
    if (!display) {
        ::close(fd);
        return LayerShellSupport::Unknown;
    }
    RegistryState state;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &state);
    wl_callback* sync = wl_display_sync(display);
    wl_callback_add_listener(sync, &syncListener, &state);
    const bool answered = roundTripWithin(display, state, deadline);
    wl_callback_destroy(sync);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    if (!answered) {
        qCInfo(lcWallpaper) << "the Wayland compositor at" << path << "did not answer in time";
        return LayerShellSupport::Unknown;
    }
    return state.layerShell ? LayerShellSupport::Offered : LayerShellSupport::Missing;
}

#else

LayerShellSupport probeLayerShell(const QProcessEnvironment&, int)
{
    return LayerShellSupport::Unknown;
}

#endif
