/*
 * The constructor reads the calling thread's capability sets, clears three bits in the effective
 * set, and records whether that succeeded. The destructor restores the saved sets only in that
 * case.
 */
#include "support/WithoutPermissionOverride.h"

#include <sys/syscall.h>
#include <unistd.h>

WithoutPermissionOverride::WithoutPermissionOverride() {
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    header_.pid = 0;
    // pid 0 means the calling thread. If reading fails, nothing is changed and changed_ stays
    // false.
    if (syscall(SYS_capget, &header_, saved_) != 0) {
        return;
    }
    __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
    const unsigned mask =
        (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);
    // The three capability numbers are all below 32, so only the first data word needs the mask.
    reduced[0].effective &= ~mask;
    changed_ = syscall(SYS_capset, &header_, reduced) == 0;
}

WithoutPermissionOverride::~WithoutPermissionOverride() {
    if (changed_) {
        syscall(SYS_capset, &header_, saved_);
    }
}
