#pragma once

#include "central/CentralSettings.h"
#include "central/CentralStatus.h"
#include "central/PgTimeouts.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class Outbox;
class OutboxDrain;
class StationHeartbeat;

// Sends the outbox to the central database on a thread of its own, so that neither the window
// nor the end-of-test worker ever waits for the network. After a failure it waits before the
// next attempt, twice as long each time up to a limit; records stored meanwhile only update the
// count shown. The status is told from the sending thread and reaches the window queued.
class OutboxSender : public QObject {
    Q_OBJECT
public:
    struct Place {
        QString outboxPath;
        QString templatePath;
        QString password;
    };
    struct Backoff {
        std::chrono::milliseconds first{1000};
        std::chrono::milliseconds longest{60000};
    };

    OutboxSender(CentralSettings settings, Place place, Backoff backoff, PgTimeouts timeouts = {},
                 QObject* parent = nullptr);
    // Stops the thread and waits for it: at most a moment, since every wait for the server ends
    // when asked to stop. A batch the server may have committed stays in the outbox and is sent
    // again, which the server's key makes harmless.
    ~OutboxSender() override;

    void start();
    // From any thread, without waiting: the thread stops sending and ends soon after.
    void requestStop();
    // The thread has ended: destroying the sender waits for nothing.
    bool hasEnded() const { return ended_; }
    // Before start(): the station's heartbeat, written between batches when due.
    void setHeartbeat(std::shared_ptr<StationHeartbeat> heartbeat) {
        heartbeat_ = std::move(heartbeat);
    }
    // Before start(): the station key's file, whose public key the sender registers on the
    // server and keeps to (OutboxDrain::setStationKey).
    void setStationKeyPath(QString path) { stationKeyPath_ = std::move(path); }
    // From any thread: a record was added to the outbox.
    void wake();
    // From any thread: the operator confirmed that the server is to take this station's key.
    void confirmKeyChange();

signals:
    void statusChanged(const CentralStatus& status);
    // A record the server would not take was set aside; told once, from the sending thread.
    void recordSetAside(const QString& description);
    // The server holds another key for this station: nothing is sent until the operator confirms
    // (confirmKeyChange). Told once, from the sending thread.
    void stationKeyDiffers(const QString& question);

private:
    void run();
    std::unique_ptr<OutboxDrain> makeDrain(Outbox& outbox);
    void tellDrain(OutboxDrain& drain);
    // Waits until woken, stopped or the deadline; true unless stopped.
    bool waitUntil(std::chrono::steady_clock::time_point deadline);
    bool stopping();

    CentralSettings settings_;
    Place place_;
    Backoff backoff_;
    PgTimeouts timeouts_;
    std::atomic<bool> ended_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool woken_ = false;
    bool stop_ = false;
    std::shared_ptr<StationHeartbeat> heartbeat_;
    QString stationKeyPath_;
    // Set by the operator's confirmation, taken by the sending thread.
    std::atomic<bool> keyChangeConfirmed_ = false;
    std::thread thread_;
};
