/*
 * Sends the outbox to the central database in batches of at most batchRows_ rows, over a
 * connection made on first need, and turns each attempt into a Step and into status_. sendBatch
 * takes the next batch and deliver inserts it, removing from the outbox only the rows the writer
 * did not report missing. When the server refuses a value, deliverEach sends the batch again row
 * by row, so only the refused rows are set aside. Any AppError ends in failed(), which drops the
 * connection; the next step then reconnects, makes the schema current and checks the station key
 * again. Set-aside texts and the key question collect until takeSetAside and takeKeyDiffers hand
 * them over.
 */
#include "central/OutboxDrain.h"

#include "central/CentralSchema.h"
#include "central/CentralWriter.h"
#include "central/Outbox.h"
#include "central/PgError.h"
#include "central/StationKeyRegistration.h"

#include <algorithm>

OutboxDrain::OutboxDrain(CentralSettings settings, Outbox& outbox, int batchRows,
                         PgTimeouts timeouts, PgConnection::Interruption interrupted)
    : settings_(std::move(settings)), outbox_(outbox), batchRows_(batchRows), timeouts_(timeouts),
      interrupted_(std::move(interrupted)) {}

OutboxDrain::~OutboxDrain() = default;

// connection_ is stored only after the schema and the key check have passed; if either throws, the
// local unique_ptr frees the new connection, connection_ stays empty and the next call starts
// over.
PgConnection& OutboxDrain::connection() {
    if (!connection_) {
        auto connection = std::make_unique<PgConnection>(settings_, timeouts_, interrupted_);
        CentralSchema::ensure(*connection);
        registerStationKey(*connection);
        status_.security = connection->security();
        connection_ = std::move(connection);
        status_.connected = true;
    }
    return *connection_;
}

// Checked at every connection, so a key an administrator put right on the server, or the
// operator's confirmation, lets the records go at the next attempt.
void OutboxDrain::registerStationKey(PgConnection& connection) {
    if (!stationKey_) {
        return;
    }
    const QString station = settings_.station.trimmed();
    if (StationKeyRegistration::ensure(connection, station, *stationKey_, keyChangeConfirmed_) ==
        StationKeyRegistration::Standing::Registered) {
        return;
    }
    // std::exchange sets the question only the first time a differing key is met in this drain's
    // life; later refusals still throw, but nothing new is asked.
    if (!std::exchange(keyDiffersTold_, true)) {
        keyDiffers_ = StationKeyRegistration::differsText(station);
    }
    throw AppError(PgError::kConnectionFailed,
                   QStringLiteral("本机签名公钥与中心数据库登记的不同，暂停发送，等待操作员确认"));
}

std::optional<QString> OutboxDrain::takeKeyDiffers() {
    return std::exchange(keyDiffers_, std::nullopt);
}

OutboxDrain::Step OutboxDrain::sendBatch() {
    try {
        const OutboxBatch batch = outbox_.nextBatch(batchRows_);
        if (batch.isEmpty()) {
            // Even with nothing to send, the connection is made, so an empty outbox still reports
            // whether the server can be reached and whether the key stands; a failure here goes to
            // failed() like any other.
            connection();
            status_.waiting = 0;
            status_.lastError.clear();
            return Step::Empty;
        }
        try {
            deliver(batch);
        } catch (const PgError& error) {
            // Only a refused value is worth splitting the batch for; any other failure is
            // rethrown, and the whole batch stays in the outbox.
            if (!error.refusesValue()) {
                throw;
            }
            deliverEach(batch);
        }
        status_.waiting = outbox_.waiting();
        status_.setAside = outbox_.setAside();
        status_.lastError.clear();
        return Step::Sent;
    } catch (const AppError& error) {
        failed(error.description());
        return Step::Failed;
    }
}

void OutboxDrain::deliver(const OutboxBatch& batch) {
    const std::vector<qint64> missing =
        CentralWriter::insert(connection(), settings_.station, batch);
    std::vector<qint64> landed;
    // A row has landed unless its id is among those the writer returned; e.g. ids 7, 8 and 9 with
    // missing {8} remove 7 and 9 and set aside 8.
    for (size_t row = 0; row < batch.rows.size(); ++row) {
        if (std::find(missing.begin(), missing.end(), batch.rows[row].id) == missing.end()) {
            landed.push_back(batch.rows[row].id);
        } else {
            setAside(batch, row, QStringLiteral("服务器没有存入这条记录，也没有相同的记录"));
        }
    }
    outbox_.remove(landed);
}

// One refused value fails the whole statement: each row goes alone, so that only the rows the
// server refuses are set aside. A failure that is not about a value stops the step.
void OutboxDrain::deliverEach(const OutboxBatch& batch) {
    for (size_t row = 0; row < batch.rows.size(); ++row) {
        // A batch of one keeps the columns and types, so deliver and the writer handle it like any
        // other batch.
        OutboxBatch one{batch.columns, batch.types, {batch.rows[row]}};
        try {
            deliver(one);
        } catch (const PgError& error) {
            if (!error.refusesValue()) {
                throw;
            }
            setAside(batch, row, error.description());
        }
    }
}

void OutboxDrain::setAside(const OutboxBatch& batch, size_t row, const QString& reason) {
    // The original batch and row index are passed, so mainIdOf reads the row against the batch's
    // own columns.
    outbox_.setAside(batch.rows[row].id);
    setAside_.append(
        QStringLiteral("测试记录 %1 不能存入中心数据库，已搁置在发件箱中，其余记录照常发送：%2")
            .arg(batch.mainIdOf(batch.rows[row]).toString(), reason));
}

QStringList OutboxDrain::takeSetAside() {
    return std::exchange(setAside_, {});
}

void OutboxDrain::failed(const QString& description) {
    // Without a connection, the next sendBatch builds a new one and runs the schema and key checks
    // again.
    connection_.reset();
    status_.connected = false;
    status_.security.clear();
    status_.lastError = description;
    refreshWaiting();
}

// A failure to count replaces lastError, and the counts keep their earlier values.
void OutboxDrain::refreshWaiting() {
    try {
        status_.waiting = outbox_.waiting();
        status_.setAside = outbox_.setAside();
    } catch (const AppError& error) {
        status_.lastError = error.description();
    }
}
