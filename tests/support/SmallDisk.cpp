/*
 * Gives tests a folder with little room that can also be switched to refuse changes. A tmpfs of
 * the requested size is mounted on store, and a Python FUSE process mirrors store onto view. The
 * program under test uses view, while fill and makeRoom work directly on store. setReadOnly sends
 * an order to the FUSE process over a pipe and waits for its reply, which nextAnswer reads line by
 * line. When a setup step fails, absence_ holds the reason and the later steps are skipped.
 */
#include "support/SmallDisk.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The file that fill writes into the store to use up its free space, and that makeRoom deletes.
const QString kFiller = QStringLiteral(".filler");
// Debian's interpreter: the one that sees the python3-fusepy package.
const QString kPython = QStringLiteral("/usr/bin/python3");
// How long, in milliseconds, to wait for the FUSE process to reply with a line or to exit.
constexpr int kAnswerMs = 10000;

// Passes every operation through to the store folder; told "read-only" on standard input, it
// refuses each change with EROFS until told "writable". Every line it prints confirms a state.
const char kSwitchableView[] = R"(
import errno, os, sys, threading
from fusepy import FUSE, FuseOSError, Operations

store, view = sys.argv[1:3]
read_only = False

def refuse_when_read_only():
    if read_only:
        raise FuseOSError(errno.EROFS)

class Switchable(Operations):
    def real(self, path):
        return os.path.join(store, path.lstrip("/"))
    def init(self, path):
        print("mounted", flush=True)
    def access(self, path, mode):
        if not os.access(self.real(path), mode):
            raise FuseOSError(errno.EACCES)
        if mode & os.W_OK:
            refuse_when_read_only()
    def getattr(self, path, fh=None):
        st = os.lstat(self.real(path))
        return {key: getattr(st, key) for key in ("st_atime", "st_ctime", "st_gid", "st_mode",
                                                  "st_mtime", "st_nlink", "st_size", "st_uid")}
    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self.real(path))
    def readlink(self, path):
        return os.readlink(self.real(path))
    def statfs(self, path):
        st = os.statvfs(self.real(path))
        return {key: getattr(st, key) for key in ("f_bavail", "f_bfree", "f_blocks", "f_bsize",
                                                  "f_favail", "f_ffree", "f_files", "f_flag",
                                                  "f_frsize", "f_namemax")}
    def chmod(self, path, mode):
        refuse_when_read_only()
        os.chmod(self.real(path), mode)
    def chown(self, path, uid, gid):
        refuse_when_read_only()
        os.chown(self.real(path), uid, gid)
    def mkdir(self, path, mode):
        refuse_when_read_only()
        os.mkdir(self.real(path), mode)
    def rmdir(self, path):
        refuse_when_read_only()
        os.rmdir(self.real(path))
    def unlink(self, path):
        refuse_when_read_only()
        os.unlink(self.real(path))
    def symlink(self, name, target):
        refuse_when_read_only()
        os.symlink(target, self.real(name))
    def link(self, name, target):
        refuse_when_read_only()
        os.link(self.real(target), self.real(name))
    def rename(self, old, new):
        refuse_when_read_only()
        os.rename(self.real(old), self.real(new))
    def utimens(self, path, times=None):
        refuse_when_read_only()
        os.utime(self.real(path), times)
    def open(self, path, flags):
        if flags & (os.O_WRONLY | os.O_RDWR | os.O_TRUNC):
            refuse_when_read_only()
        return os.open(self.real(path), flags)
    def create(self, path, mode, fi=None):
        refuse_when_read_only()
        return os.open(self.real(path), os.O_RDWR | os.O_CREAT | os.O_TRUNC, mode)
    def read(self, path, size, offset, fh):
        return os.pread(fh, size, offset)
    def write(self, path, data, offset, fh):
        refuse_when_read_only()
        return os.pwrite(fh, data, offset)
    def truncate(self, path, length, fh=None):
        refuse_when_read_only()
        if fh is None:
            os.truncate(self.real(path), length)
        else:
            os.ftruncate(fh, length)
    def flush(self, path, fh):
        return 0
    def fsync(self, path, datasync, fh):
        if not read_only:
            os.fsync(fh)
        return 0
    def release(self, path, fh):
        os.close(fh)
        return 0

def follow_orders():
    global read_only
    for line in sys.stdin:
        read_only = line.strip() == "read-only"
        print("read-only" if read_only else "writable", flush=True)

threading.Thread(target=follow_orders, daemon=True).start()
FUSE(Switchable(), view, foreground=True, nothreads=False)
)";

} // namespace

// The view is mounted only once the store is; each failure sets absence_ and stops setup there.
SmallDisk::SmallDisk(qint64 bytes) : bytes_(bytes) {
    if (!dir_.isValid()) {
        absence_ = QStringLiteral("no temporary folder to mount on");
        return;
    }
    // store is the mount point for the tmpfs, and view the mount point for the FUSE mirror.
    QDir(dir_.path()).mkdir(QStringLiteral("store"));
    QDir(dir_.path()).mkdir(QStringLiteral("view"));
    if (mountStore()) {
        mountView();
    }
}

// Detached even while a file on them is still open, so that no mount outlives the test.
SmallDisk::~SmallDisk() {
    // The view is unmounted before the store beneath it, and its process is ended only after that
    // unmount.
    if (viewPid_ > 0) {
        ::umount2(QFile::encodeName(viewPath()).constData(), MNT_DETACH);
        endView();
    }
    if (storeMounted_) {
        ::umount2(QFile::encodeName(storePath()).constData(), MNT_DETACH);
    }
}

// size= caps the tmpfs at bytes_ bytes; for example, SmallDisk(65536) gives the options
// "size=65536,mode=0755". On failure the system's error text goes into absence_.
bool SmallDisk::mountStore() {
    const QString options = QStringLiteral("size=%1,mode=0755").arg(bytes_);
    if (::mount("tmpfs", QFile::encodeName(storePath()).constData(), "tmpfs", 0,
                options.toLatin1().constData()) != 0) {
        absence_ = QStringLiteral("cannot mount a small tmpfs: %1")
                       .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    storeMounted_ = true;
    return true;
}

// Started with posix_spawn and spoken to through plain pipes, so that any thread can switch it.
bool SmallDisk::mountView() {
    // input carries orders to the view's standard input, and output carries its replies back.
    // O_CLOEXEC keeps these ends out of other children, while the dup2 actions give the spawned
    // process its own copies, which dup2 leaves without that flag.
    int input[2];
    int output[2];
    if (::pipe2(input, O_CLOEXEC) != 0) {
        absence_ = QStringLiteral("no pipe to the FUSE view");
        return false;
    }
    if (::pipe2(output, O_CLOEXEC) != 0) {
        ::close(input[0]);
        ::close(input[1]);
        absence_ = QStringLiteral("no pipe from the FUSE view");
        return false;
    }
    // Python's error output goes to view.log, which is read back into absence_ if mounting fails.
    const QByteArray errors = QFile::encodeName(dir_.filePath(QStringLiteral("view.log")));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.constData(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const QByteArray python = QFile::encodeName(kPython);
    const QByteArray store = QFile::encodeName(storePath());
    const QByteArray view = QFile::encodeName(viewPath());
    // The script is passed with -c, and the store and view paths reach it as sys.argv[1] and
    // sys.argv[2].
    char* const arguments[] = {
        const_cast<char*>(python.constData()), const_cast<char*>("-c"),
        const_cast<char*>(kSwitchableView),    const_cast<char*>(store.constData()),
        const_cast<char*>(view.constData()),   nullptr};
    const int spawned =
        ::posix_spawn(&viewPid_, python.constData(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    // The child holds its own copies, so the parent keeps only the write end of input and the read
    // end of output.
    toView_ = input[1];
    fromView_ = output[0];
    // The script prints "mounted" from its init callback. Anything else, including 10 s of
    // silence, counts as a failure: any half-made mount is then detached and the process ended.
    if (spawned != 0) {
        viewPid_ = -1;
    } else if (nextAnswer() == "mounted") {
        return true;
    }
    ::umount2(view.constData(), MNT_DETACH);
    endView();
    QFile log(QString::fromLocal8Bit(errors));
    log.open(QIODevice::ReadOnly);
    absence_ = QStringLiteral("cannot mount the switchable FUSE view: %1")
                   .arg(QString::fromLocal8Bit(log.readAll()).trimmed());
    return false;
}

// Its input closed, the view's process ends by itself once the view is unmounted; one that
// does not is killed.
void SmallDisk::endView() {
    ::close(toView_);
    ::close(fromView_);
    toView_ = fromView_ = -1;
    if (viewPid_ <= 0) {
        return;
    }
    // Checks every 10 ms, for up to 10 s, whether the process has exited. After that it is killed
    // and waited for, so no zombie is left behind.
    const QDeadlineTimer deadline(kAnswerMs);
    while (::waitpid(viewPid_, nullptr, WNOHANG) == 0) {
        if (deadline.hasExpired()) {
            ::kill(viewPid_, SIGKILL);
            ::waitpid(viewPid_, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    viewPid_ = -1;
}

// The view's next line that is not blank; empty when none comes in time.
QByteArray SmallDisk::nextAnswer() {
    // Lines already buffered in heard_ are used before waiting for more, and blank lines are
    // skipped. For example, a buffer of "\nmounted\nread" returns "mounted" and keeps "read" for
    // the next call. One deadline covers the whole call, and a closed pipe or a read error also
    // gives an empty result.
    const QDeadlineTimer deadline(kAnswerMs);
    for (;;) {
        qsizetype end = heard_.indexOf('\n');
        while (end >= 0) {
            const QByteArray line = heard_.left(end).trimmed();
            heard_.remove(0, end + 1);
            if (!line.isEmpty()) {
                return line;
            }
            end = heard_.indexOf('\n');
        }
        pollfd readable{fromView_, POLLIN, 0};
        if (deadline.hasExpired() ||
            ::poll(&readable, 1, static_cast<int>(deadline.remainingTime())) <= 0) {
            return {};
        }
        char buffer[256];
        const ssize_t got = ::read(fromView_, buffer, sizeof buffer);
        if (got <= 0) {
            return {};
        }
        heard_.append(buffer, got);
    }
}

QString SmallDisk::storePath() const {
    return dir_.path() + QStringLiteral("/store");
}

QString SmallDisk::viewPath() const {
    return dir_.path() + QStringLiteral("/view");
}

// The program is given this path, so all its file traffic goes through the FUSE view.
QString SmallDisk::path() const {
    return viewPath() + QLatin1Char('/');
}

// Straight onto the store: the view passes its lack of room on as it is.
void SmallDisk::fill() {
    // O_APPEND makes a repeated fill continue the same file. It writes 4 KiB blocks until one
    // fails, then single bytes, until the store has no free byte left.
    const int fd = ::open(QFile::encodeName(storePath() + QLatin1Char('/') + kFiller).constData(),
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

// Deleting the filler frees all the room fill took.
void SmallDisk::makeRoom() {
    QFile::remove(storePath() + QLatin1Char('/') + kFiller);
}

// Sends "read-only" or "writable" on a line and requires the view to echo the same word. The
// script switches its state before it prints, so a true result means the switch is in force for
// the caller's next file operation. A short write, a different reply or a timeout gives false.
bool SmallDisk::setReadOnly(bool readOnly) {
    const QByteArray state =
        readOnly ? QByteArrayLiteral("read-only") : QByteArrayLiteral("writable");
    const QByteArray order = state + '\n';
    return ::write(toView_, order.constData(), static_cast<size_t>(order.size())) == order.size() &&
           nextAnswer() == state;
}
