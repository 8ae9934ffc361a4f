#pragma once

#include "central/CentralSettings.h"
#include "central/CentralStatus.h"
#include "central/PgConnection.h"

#include <memory>

class Outbox;

// Sends the outbox to the central database one batch at a time, on whichever thread calls it:
// connects (and makes the schema current) when it has no connection, and removes a batch from
// the outbox only after the server has committed it. Any failure drops the connection; the
// batch stays in the outbox and is sent again by a later step.
class OutboxDrain {
public:
    static constexpr int kBatchRows = 1000;

    enum class Step { Sent, Empty, Failed };

    OutboxDrain(CentralSettings settings, Outbox& outbox, int batchRows = kBatchRows);
    ~OutboxDrain();

    Step sendBatch();
    const CentralStatus& status() const { return status_; }
    // Counts the outbox again, for a record added while nothing was sent.
    void refreshWaiting();

private:
    PgConnection& connection();
    void failed(const QString& description);

    CentralSettings settings_;
    Outbox& outbox_;
    int batchRows_;
    std::unique_ptr<PgConnection> connection_;
    CentralStatus status_;
};
