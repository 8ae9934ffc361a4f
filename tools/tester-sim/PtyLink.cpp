#include "PtyLink.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <stdexcept>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {
[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}
} // namespace

PtyLink::PtyLink(std::string linkPath) : linkPath_(std::move(linkPath)) {
    openTerminal();
    try {
        placeLink();
    } catch (...) {
        ::close(master_);
        ::close(slave_);
        throw;
    }
}

PtyLink::~PtyLink() {
    removeOwnLink();
    ::close(master_);
    ::close(slave_);
}

void PtyLink::openTerminal() {
    // Raw: every byte 0x00 to 0xFF passes untouched, with no echo and no line editing.
    termios raw{};
    cfmakeraw(&raw);
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, &raw, nullptr) != 0) {
        fail("cannot open a pseudo-terminal");
    }
    devicePath_ = name;
    const int flags = ::fcntl(master_, F_GETFL);
    if (flags < 0 || ::fcntl(master_, F_SETFL, flags | O_NONBLOCK) != 0 ||
        ::fcntl(master_, F_SETFD, FD_CLOEXEC) != 0 || ::fcntl(slave_, F_SETFD, FD_CLOEXEC) != 0) {
        const int saved = errno;
        ::close(master_);
        ::close(slave_);
        errno = saved;
        fail("cannot set up the pseudo-terminal");
    }
}

void PtyLink::placeLink() {
    struct stat existing {};
    if (::lstat(linkPath_.c_str(), &existing) == 0 && !S_ISLNK(existing.st_mode)) {
        throw std::runtime_error(linkPath_ +
                                 " exists and is not a symbolic link; not replacing it");
    }
    // A new link beside it, renamed over the old one, so the path never points nowhere.
    const std::string fresh = linkPath_ + ".new-" + std::to_string(::getpid());
    ::unlink(fresh.c_str());
    if (::symlink(devicePath_.c_str(), fresh.c_str()) != 0) {
        fail("cannot create the link " + fresh);
    }
    if (::rename(fresh.c_str(), linkPath_.c_str()) != 0) {
        const int saved = errno;
        ::unlink(fresh.c_str());
        errno = saved;
        fail("cannot place the link " + linkPath_);
    }
}

void PtyLink::removeOwnLink() const {
    // Another simulator may have taken the path over since; its link is not ours to remove.
    char target[256] = {};
    const ssize_t length = ::readlink(linkPath_.c_str(), target, sizeof target - 1);
    if (length > 0 && devicePath_ == std::string(target, static_cast<size_t>(length))) {
        ::unlink(linkPath_.c_str());
    }
}
