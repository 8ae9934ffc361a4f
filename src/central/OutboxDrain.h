#pragma once

#include "central/CentralSettings.h"
#include "central/CentralStatus.h"
#include "central/PgConnection.h"
#include "platform/StationKey.h"

#include <QStringList>
#include <memory>
#include <optional>

class Outbox;
struct OutboxBatch;

// Sends the outbox to the central database one batch at a time, on whichever thread calls it:
// connects (and makes the schema current) when it has no connection, and removes a row from
// the outbox only after the server has committed it. A failure of the connection or of the
// statement as such drops the connection; the batch stays in the outbox and is sent again by a
// later step. A row whose values the server refuses, or that it neither takes nor holds, is set
// aside so that it never holds back the rows behind it, and is told once. Given the station's
// public key, it sends nothing while the server holds another key for the station and the
// operator has not confirmed the change (StationKeyRegistration).
class OutboxDrain {
public:
    static constexpr int kBatchRows = 1000;

    enum class Step { Sent, Empty, Failed };

    OutboxDrain(CentralSettings settings, Outbox& outbox, int batchRows = kBatchRows,
                PgTimeouts timeouts = {}, PgConnection::Interruption interrupted = {});
    ~OutboxDrain();

    Step sendBatch();
    const CentralStatus& status() const { return status_; }
    // Counts the outbox again, for a record added while nothing was sent.
    void refreshWaiting();
    // What was set aside since the last call, one text a record naming its `mainid`.
    QStringList takeSetAside();
    // Before the first step: the key the station signs its seal chains with, registered on the
    // server at the first contact.
    void setStationKey(const StationKey::PublicKey& key) { stationKey_ = key; }
    // The operator confirmed that the server is to take this station's key in place of the one
    // it holds.
    void confirmKeyChange() { keyChangeConfirmed_ = true; }
    // Once for a drain: the server holds another key for this station; what the operator is
    // asked.
    std::optional<QString> takeKeyDiffers();

private:
    PgConnection& connection();
    void registerStationKey(PgConnection& connection);
    void deliver(const OutboxBatch& batch);
    void deliverEach(const OutboxBatch& batch);
    void setAside(const OutboxBatch& batch, size_t row, const QString& reason);
    void failed(const QString& description);

    CentralSettings settings_;
    Outbox& outbox_;
    int batchRows_;
    PgTimeouts timeouts_;
    PgConnection::Interruption interrupted_;
    std::unique_ptr<PgConnection> connection_;
    CentralStatus status_;
    QStringList setAside_;
    std::optional<StationKey::PublicKey> stationKey_;
    bool keyChangeConfirmed_ = false;
    // The operator was asked about another key already; nothing more is asked.
    bool keyDiffersTold_ = false;
    std::optional<QString> keyDiffers_;
};
