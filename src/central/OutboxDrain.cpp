#include "central/OutboxDrain.h"

#include "central/CentralSchema.h"
#include "central/CentralWriter.h"
#include "central/Outbox.h"
#include "central/PgError.h"

OutboxDrain::OutboxDrain(CentralSettings settings, Outbox& outbox, int batchRows)
    : settings_(std::move(settings)), outbox_(outbox), batchRows_(batchRows) {}

OutboxDrain::~OutboxDrain() = default;

PgConnection& OutboxDrain::connection() {
    if (!connection_) {
        auto connection = std::make_unique<PgConnection>(settings_);
        CentralSchema::ensure(*connection);
        connection_ = std::move(connection);
        status_.connected = true;
    }
    return *connection_;
}

OutboxDrain::Step OutboxDrain::sendBatch() {
    try {
        const OutboxBatch batch = outbox_.nextBatch(batchRows_);
        if (batch.isEmpty()) {
            connection();
            status_.waiting = 0;
            status_.lastError.clear();
            return Step::Empty;
        }
        CentralWriter::insert(connection(), settings_.station, batch);
        std::vector<qint64> ids;
        ids.reserve(batch.rows.size());
        for (const OutboxBatch::Row& row : batch.rows) {
            ids.push_back(row.id);
        }
        outbox_.remove(ids);
        status_.waiting = outbox_.waiting();
        status_.lastError.clear();
        return Step::Sent;
    } catch (const AppError& error) {
        failed(error.description());
        return Step::Failed;
    }
}

void OutboxDrain::failed(const QString& description) {
    connection_.reset();
    status_.connected = false;
    status_.lastError = description;
    refreshWaiting();
}

void OutboxDrain::refreshWaiting() {
    try {
        status_.waiting = outbox_.waiting();
    } catch (const AppError& error) {
        status_.lastError = error.description();
    }
}
