#pragma once

#include "central/CentralSettings.h"

#include <QString>
#include <chrono>
#include <memory>
#include <mutex>

class PgConnection;

// A station's heartbeat in the central database's table station_status, for the quality board:
// when the station was last heard, how many records wait in its outbox, the state of its tester
// line and its program version. Written from the sending thread every kPeriod over a connection
// of its own, so that a heartbeat never stands in a batch's way; a failure only drops the
// connection until the next beat. The line state comes from the window thread.
class StationHeartbeat {
public:
    static constexpr std::chrono::seconds kPeriod{10};
    using Clock = std::chrono::steady_clock;

    StationHeartbeat(CentralSettings settings, QString programVersion);
    ~StationHeartbeat();
    StationHeartbeat(const StationHeartbeat&) = delete;
    StationHeartbeat& operator=(const StationHeartbeat&) = delete;

    // From any thread: the tester line's state as the main window shows it.
    void setLineState(const QString& state);

    // From the sending thread: writes a beat when one is due; true when a beat was written.
    bool beatIfDue(qint64 outboxWaiting, Clock::time_point now = Clock::now());
    // When the next beat is due, for the sender's wait.
    Clock::time_point nextDue() const { return nextDue_; }

private:
    void write(qint64 outboxWaiting);

    CentralSettings settings_;
    QString programVersion_;
    std::mutex lineMutex_;
    QString lineState_;
    std::unique_ptr<PgConnection> connection_;
    Clock::time_point nextDue_{};
};
