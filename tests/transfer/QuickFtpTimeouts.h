#pragma once

#include "transfer/FtpTimeouts.h"

#include <chrono>

// Short enough that a test of a silent server ends soon, long enough for a loaded machine and
// for the server's pause of 3 s before it refuses a wrong password.
inline FtpTimeouts quickTimeouts() {
    using namespace std::chrono_literals;
    FtpTimeouts timeouts;
    timeouts.connect = 5000ms;
    timeouts.response = 6s;
    timeouts.stall = 2s;
    return timeouts;
}
