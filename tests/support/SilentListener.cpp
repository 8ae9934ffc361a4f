/*
 * Keeps a listening loopback TCP socket from which nothing is ever accepted, so clients connect
 * through the kernel backlog and then hear nothing. closedPort uses the same binding to find a
 * port with no listener.
 */
#include "support/SilentListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// A socket bound to a port of the system's choosing on 127.0.0.1, or -1.
int boundSocket(quint16& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}
} // namespace

SilentListener::SilentListener() {
    socket_ = boundSocket(port_);
    // The backlog takes up to 16 waiting connections. A failed listen reports port 0.
    if (socket_ >= 0 && ::listen(socket_, 16) != 0) {
        port_ = 0;
    }
}

SilentListener::~SilentListener() {
    if (socket_ >= 0) {
        ::close(socket_);
    }
}

// Binds a port and closes it again without listening, so the freed port has nothing behind it.
// Gives 0 when no socket could be bound.
quint16 SilentListener::closedPort() {
    quint16 port = 0;
    const int fd = boundSocket(port);
    if (fd >= 0) {
        ::close(fd);
    }
    return port;
}
