/*
 * Opens a raw pseudo-terminal pair and plays the device at the master end, which is made
 * non-blocking. Because of that, send and receive loop with short polls instead of blocking. The
 * slave end stays open for the object's whole life, and hangUp closes only the master.
 */
#include "support/PseudoTerminal.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace {

// The longest single wait inside send and receive, so each loop rechecks its state every 2 ms.
constexpr int PollSliceMs = 2;

} // namespace

PseudoTerminal::PseudoTerminal() {
    termios raw{};
    ::cfmakeraw(&raw);
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, &raw, nullptr) != 0) {
        throw std::runtime_error("openpty failed");
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    devicePath_ = QString::fromLocal8Bit(name);
}

PseudoTerminal::~PseudoTerminal() {
    hangUp();
    ::close(slave_);
}

// A full buffer or an interrupted write makes it wait up to 2 ms for room and then retry. Any
// other write error throws.
void PseudoTerminal::send(const QByteArray& bytes) {
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.constData() + sent, bytes.size() - sent);
        if (n > 0) {
            sent += n;
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            throw std::runtime_error("write to pseudo-terminal failed");
        } else {
            pollfd writable{master_, POLLOUT, 0};
            ::poll(&writable, 1, PollSliceMs);
        }
    }
}

// Qt events are processed before each read so that output queued by the port under test reaches
// the slave. Each read appends a whole chunk of up to 4096 bytes, so the result can be longer than
// count.
QByteArray PseudoTerminal::receive(qsizetype count, std::chrono::milliseconds timeout) {
    QByteArray received;
    const QDeadlineTimer deadline(timeout);
    char chunk[4096];
    while (received.size() < count && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        const ssize_t n = ::read(master_, chunk, sizeof chunk);
        if (n > 0) {
            received.append(chunk, n);
            continue;
        }
        pollfd readable{master_, POLLIN, 0};
        ::poll(&readable, 1, PollSliceMs);
    }
    return received;
}

// Calling it again is harmless, because master_ is set to -1 after the first close.
void PseudoTerminal::hangUp() {
    if (master_ >= 0) {
        ::close(master_);
        master_ = -1;
    }
}
