#pragma once

#include <chrono>

// How long an FTP request may wait before it counts as failed, so that no server, however it
// misbehaves, keeps a request (and the requests queued behind it) waiting for ever.
struct FtpTimeouts {
    // To open the connection to the server.
    std::chrono::milliseconds connect{15000};
    // For each reply on the control connection; a server that accepts and then stays silent
    // ends here.
    std::chrono::seconds response{30};
    // A data transfer that moves less than one byte a second for this long has stalled.
    std::chrono::seconds stall{30};
};
