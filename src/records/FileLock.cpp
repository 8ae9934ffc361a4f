#include "records/FileLock.h"

#include "common/AppError.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

FileLock::FileLock(const QString& guardedPath) : path_(guardedPath + QStringLiteral("-lock")) {
    const QByteArray name = QFile::encodeName(path_);
    // A holder removes the lock file before it lets go, so a lock won on a file that is no
    // longer at the path guards nothing: try again with the one there now.
    for (;;) {
        fd_ = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0) {
            throw AppError(ErrorNumber::FileAccess,
                           QStringLiteral("不能打开文件“%1”：%2")
                               .arg(path_, QString::fromLocal8Bit(std::strerror(errno))));
        }
        if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd_);
            throw AppError(ErrorNumber::FileAccess,
                           error == EWOULDBLOCK
                               ? QStringLiteral("文件“%1”正被其他程序使用。").arg(guardedPath)
                               : QStringLiteral("不能锁定文件“%1”：%2")
                                     .arg(path_, QString::fromLocal8Bit(std::strerror(error))));
        }
        if (lockedFileIsStillThere()) {
            return;
        }
        ::close(fd_);
    }
}

FileLock::~FileLock() {
    ::unlink(QFile::encodeName(path_).constData());
    ::close(fd_);
}

bool FileLock::lockedFileIsStillThere() const {
    struct stat locked {};
    struct stat there {};
    return ::fstat(fd_, &locked) == 0 &&
           ::stat(QFile::encodeName(path_).constData(), &there) == 0 &&
           locked.st_dev == there.st_dev && locked.st_ino == there.st_ino;
}
