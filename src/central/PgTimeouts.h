#pragma once

#include <chrono>

// How long the central database may keep a station's thread waiting, so that no server, however
// it misbehaves, holds the sender (or a query) for ever.
struct PgTimeouts {
    // To open the connection, TLS and the password exchange included.
    std::chrono::milliseconds connect{10000};
    // The server ends a statement that runs longer (statement_timeout, which a lock wait counts
    // against too); the station gives up on an answer that is kAnswerMargin later still.
    std::chrono::milliseconds statement{30000};

    static constexpr std::chrono::milliseconds kAnswerMargin{5000};
};
