#include "support/SmallDisk.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {
const QString kFiller = QStringLiteral(".filler");
} // namespace

SmallDisk::SmallDisk(qint64 bytes) : bytes_(bytes) {
    if (!dir_.isValid()) {
        absence_ = QStringLiteral("no temporary folder to mount on");
        return;
    }
    const QByteArray target = QFile::encodeName(dir_.path());
    if (::mount("tmpfs", target.constData(), "tmpfs", 0, options().toLatin1().constData()) != 0) {
        absence_ = QStringLiteral("cannot mount a small tmpfs: %1")
                       .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    mounted_ = true;
}

// Detached even while a file on it is still open, so that no mount outlives the test.
SmallDisk::~SmallDisk() {
    if (mounted_) {
        ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
    }
}

QString SmallDisk::options() const {
    return QStringLiteral("size=%1,mode=0755").arg(bytes_);
}

QString SmallDisk::path() const {
    return dir_.path() + QLatin1Char('/');
}

void SmallDisk::fill() {
    const int fd = ::open(QFile::encodeName(path() + kFiller).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        return;
    }
    const QByteArray block(4096, '\0');
    while (::write(fd, block.constData(), static_cast<size_t>(block.size())) > 0) {
    }
    // A last partial page may still be free.
    while (::write(fd, block.constData(), 1) > 0) {
    }
    ::close(fd);
}

void SmallDisk::makeRoom() {
    QFile::remove(path() + kFiller);
}

bool SmallDisk::setReadOnly(bool readOnly) {
    const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
    return ::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", flags,
                   options().toLatin1().constData()) == 0;
}
