#include "central/StationHeartbeat.h"

#include "central/PgConnection.h"
#include "central/PgError.h"

StationHeartbeat::StationHeartbeat(CentralSettings settings, QString programVersion)
    : settings_(std::move(settings)), programVersion_(std::move(programVersion)) {}

StationHeartbeat::~StationHeartbeat() = default;

void StationHeartbeat::setLineState(const QString& state) {
    const std::lock_guard lock(lineMutex_);
    lineState_ = state;
}

bool StationHeartbeat::beatIfDue(qint64 outboxWaiting, Clock::time_point now) {
    if (now < nextDue_) {
        return false;
    }
    nextDue_ = now + kPeriod;
    try {
        write(outboxWaiting);
        return true;
    } catch (const PgError&) {
        // The outbox's own status tells the operator about the server; the board sees the
        // silence.
        connection_.reset();
        return false;
    }
}

// The server's clock stamps the beat, so a station's clock that is wrong does not make it look
// silent or alive on the board.
void StationHeartbeat::write(qint64 outboxWaiting) {
    if (!connection_ || connection_->isBroken()) {
        connection_ = std::make_unique<PgConnection>(settings_);
    }
    QString lineState;
    {
        const std::lock_guard lock(lineMutex_);
        lineState = lineState_;
    }
    connection_->exec(
        QStringLiteral("INSERT INTO station_status "
                       "(station, last_seen, outbox_waiting, line_state, program_version) "
                       "VALUES ($1, now(), $2, $3, $4) ON CONFLICT (station) DO UPDATE SET "
                       "last_seen = now(), outbox_waiting = EXCLUDED.outbox_waiting, "
                       "line_state = EXCLUDED.line_state, "
                       "program_version = EXCLUDED.program_version"),
        {settings_.station.trimmed().toUtf8(), QByteArray::number(outboxWaiting),
         lineState.toUtf8(), programVersion_.toUtf8()});
}
