/*
 * Loads the 32-byte installation key from a file, making the file first when it is missing. read
 * gives false only for a missing file and raises on any other problem. create writes fresh random
 * bytes under a temporary name and links them into place. loadOrCreate then reads whatever key
 * holds the name, its own or one another program linked first, and fail raises every problem as a
 * FileAccess AppError naming the path.
 */
#include "platform/InstallationKey.h"

#include "common/AppError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};
} // namespace

QString InstallationKey::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
           QStringLiteral("/installation.key");
}

void InstallationKey::loadOrCreate(const QString& path, Bytes& key) {
    if (read(path, key)) {
        return;
    }
    create(path);
    // After create the name holds a key, so this read fails only if the file was removed in
    // between.
    if (!read(path, key)) {
        fail(path, QString::fromLocal8Bit(std::strerror(errno)));
    }
}

bool InstallationKey::read(const QString& path, Bytes& key) {
    const Descriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT) {
            return false;
        }
        fail(path, QString::fromLocal8Bit(std::strerror(errno)));
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) {
        fail(path, QString::fromLocal8Bit(std::strerror(errno)));
    }
    // A key others may read unseals every password stored under it; one of another user may have
    // been put there by them.
    if (status.st_uid != ::geteuid()) {
        fail(path, QStringLiteral("密钥文件属于另一个用户，请删除后重新输入口令"));
    }
    // Any group or other bit refuses the file: 0640 or 0604 fail, 0600 passes.
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        fail(path, QStringLiteral("其他用户也能读写密钥文件，请改为只有本用户可读写（chmod 600）"));
    }
    // A file of 31 or 33 bytes is refused by its size before reading, and a short read is refused
    // too.
    if (status.st_size != static_cast<off_t>(kBytes) ||
        ::read(fd.get(), key.data(), kBytes) != static_cast<ssize_t>(kBytes)) {
        fail(path, QStringLiteral("不是有效的密钥文件"));
    }
    return true;
}

// The key is written whole under a temporary name and linked into place: link never replaces
// an existing file, so two programs starting at once end up with the same key, and a power cut
// leaves no half-written key behind.
void InstallationKey::create(const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo::exists(folder)) {
        if (!QDir().mkpath(folder)) {
            fail(path, QStringLiteral("不能建立文件夹 ") + folder);
        }
        // Only a folder made here is narrowed to its owner; an existing one keeps its permissions.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    Bytes fresh{};
    randombytes_buf(fresh.data(), fresh.size());
    // The random hex suffix keeps programs creating at once apart, and O_EXCL refuses a name that
    // already exists.
    const QByteArray temporary = QFile::encodeName(path + QStringLiteral(".new-") +
                                                   QString::number(randombytes_random(), 16));
    {
        const Descriptor fd(
            ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        const bool written =
            fd.get() >= 0 &&
            ::write(fd.get(), fresh.data(), kBytes) == static_cast<ssize_t>(kBytes) &&
            ::fsync(fd.get()) == 0;
        // The bytes are wiped whether or not the write worked.
        sodium_memzero(fresh.data(), fresh.size());
        if (!written) {
            // The reason is read before unlink, which may change errno.
            const QString reason = QString::fromLocal8Bit(std::strerror(errno));
            ::unlink(temporary.constData());
            fail(path, reason);
        }
    }
    const bool linked =
        ::link(temporary.constData(), QFile::encodeName(path).constData()) == 0 || errno == EEXIST;
    const QString reason = QString::fromLocal8Bit(std::strerror(errno));
    ::unlink(temporary.constData());
    if (!linked) {
        fail(path, reason);
    }
    // Syncing the folder keeps the new name through a power cut; a folder that cannot be opened is
    // skipped without failing.
    const Descriptor directory(
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0) {
        ::fsync(directory.get());
    }
}

void InstallationKey::fail(const QString& path, const QString& what) {
    throw AppError(ErrorNumber::FileAccess,
                   QStringLiteral("密钥文件 %1 不能使用：%2").arg(path, what));
}
