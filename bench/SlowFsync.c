// Preloaded into a benchmark (LD_PRELOAD) to make every file sync take 100 ms longer, as on a
// slow or busy disk; the sync itself still happens.
#define _GNU_SOURCE
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

enum { kExtraSyncMs = 100 };

static void waitExtra(void) {
    struct timespec wait = {0, kExtraSyncMs * 1000L * 1000L};
    while (nanosleep(&wait, &wait) != 0) {
    }
}

int fsync(int fd) {
    waitExtra();
    return (int)syscall(SYS_fsync, fd);
}

int fdatasync(int fd) {
    waitExtra();
    return (int)syscall(SYS_fdatasync, fd);
}
