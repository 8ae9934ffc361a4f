/*
 * Blocks SIGINT, SIGTERM and SIGHUP and delivers them through a signalfd that the poll loop
 * watches, and ignores SIGPIPE, so that shutdown runs through normal cleanup.
 */
#include "TerminationSignals.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <string>
#include <sys/signalfd.h>
#include <unistd.h>

TerminationSignals::TerminationSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    // The signals must be blocked before the descriptor is made, otherwise their default action
    // would end the process instead of queuing them; the mask is per thread, and threads started
    // later inherit it.
    if (::sigprocmask(SIG_BLOCK, &set, nullptr) != 0) {
        throw std::runtime_error(std::string("cannot block signals: ") + std::strerror(errno));
    }
    fd_ = ::signalfd(-1, &set, SFD_CLOEXEC);
    if (fd_ < 0) {
        throw std::runtime_error(std::string("cannot watch signals: ") + std::strerror(errno));
    }
    // A reader of the transcript that goes away must not kill the simulator before cleanup.
    ::signal(SIGPIPE, SIG_IGN);
}

TerminationSignals::~TerminationSignals() {
    ::close(fd_);
}

int TerminationSignals::take() const {
    signalfd_siginfo info{};
    // The descriptor is not non-blocking, so this read waits for a signal; a failed or short read
    // returns 0.
    if (::read(fd_, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) {
        return 0;
    }
    return static_cast<int>(info.ssi_signo);
}
