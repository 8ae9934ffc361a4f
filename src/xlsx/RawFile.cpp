/*
 * Wraps a POSIX file descriptor with positional reads and writes, sizing, truncation, data sync, a
 * non-blocking exclusive flock and an identity check against the path. Each failure becomes an
 * AppError carrying the system message. The constructor opens with flags chosen by mode, plus
 * close-on-exec. readAt and writeAt loop over pread and pwrite until the whole range is done,
 * retrying on EINTR, and append keeps its own write offset rather than the descriptor's. Static
 * helpers rename over a file and sync a folder.
 */
#include "xlsx/RawFile.h"

#include "common/AppError.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
int openFlags(RawFile::Mode mode) {
    switch (mode) {
    case RawFile::Mode::Read:
        return O_RDONLY;
    case RawFile::Mode::ReadWrite:
        return O_RDWR;
    // The files made beside a workbook sit in a folder others may write to: a symbolic link
    // planted at their names must not send the write to a file elsewhere.
    case RawFile::Mode::OpenOrCreate:
        return O_RDWR | O_CREAT | O_NOFOLLOW;
    case RawFile::Mode::CreateNew:
        return O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW;
    }
    return O_RDONLY;
}
} // namespace

RawFile::RawFile(const QString& path, Mode mode) : path_(path) {
    // The mode 0644 applies only when the file is created, and the umask can narrow it.
    fd_ = ::open(QFile::encodeName(path).constData(), openFlags(mode) | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        // Only the modes that expect an existing file report a missing one as FileNotFound. The
        // creating modes treat ENOENT, as from a missing folder, as an access failure.
        if (errno == ENOENT && (mode == Mode::Read || mode == Mode::ReadWrite)) {
            throw AppError(ErrorNumber::FileNotFound, QStringLiteral("找不到文件“%1”。").arg(path));
        }
        fail(QStringLiteral("打开"));
    }
}

RawFile::~RawFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

qint64 RawFile::size() const {
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        fail(QStringLiteral("读取"));
    }
    return info.st_size;
}

QByteArray RawFile::readAt(qint64 offset, qint64 length) const {
    QByteArray bytes(length, Qt::Uninitialized);
    qint64 done = 0;
    while (done < length) {
        const ssize_t got = ::pread(fd_, bytes.data() + done, static_cast<size_t>(length - done),
                                    static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // A return of zero means end of file before length bytes, so a short file raises the same
        // error as a failed read.
        if (got <= 0) {
            fail(QStringLiteral("读取"));
        }
        done += got;
    }
    return bytes;
}

void RawFile::writeAt(qint64 offset, QByteArrayView bytes) {
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t put =
            ::pwrite(fd_, bytes.data() + done, static_cast<size_t>(bytes.size() - done),
                     static_cast<off_t>(offset + done));
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            fail(QStringLiteral("写入"));
        }
        done += put;
    }
}

void RawFile::append(QByteArrayView bytes) {
    writeAt(appendOffset_, bytes);
    // appendOffset_ starts at zero and moves only here, so direct writeAt calls do not shift it.
    appendOffset_ += bytes.size();
}

void RawFile::truncate(qint64 length) {
    if (::ftruncate(fd_, static_cast<off_t>(length)) != 0) {
        fail(QStringLiteral("写入"));
    }
}

void RawFile::sync() {
    if (::fdatasync(fd_) != 0) {
        fail(QStringLiteral("写入"));
    }
}

bool RawFile::tryLock() {
    // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting for it.
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        return true;
    }
    if (errno == EWOULDBLOCK) {
        return false;
    }
    fail(QStringLiteral("锁定"));
}

bool RawFile::isStillAtItsPath() const {
    struct stat open {};
    struct stat there {};
    // The same device and inode mean the same file. A failed stat, as after the path was removed,
    // counts as not at the path.
    return ::fstat(fd_, &open) == 0 && ::stat(QFile::encodeName(path_).constData(), &there) == 0 &&
           open.st_dev == there.st_dev && open.st_ino == there.st_ino;
}

bool RawFile::renameOver(const QString& from, const QString& to) {
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

void RawFile::syncFolder(const QString& folder) {
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened is passed over without an error, and the fsync result is not
    // checked.
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// errno is read when this runs, so it must follow the failing system call with nothing in between
// that could change errno.
void RawFile::fail(const QString& what) const {
    throw AppError(ErrorNumber::FileAccess,
                   QStringLiteral("不能%1文件“%2”：%3")
                       .arg(what, path_, QString::fromLocal8Bit(std::strerror(errno))));
}
