#pragma once

#include "central/CentralSettings.h"
#include "central/CentralStatus.h"
#include "central/OutboxStep.h"
#include "platform/StationKey.h"

#include <QObject>
#include <QString>
#include <memory>
#include <mutex>
#include <vector>

class OrderedJobRunner;
class OutboxRecording;
class OutboxSender;
class StationHeartbeat;

// A station's link to the central database for the whole run: the outbox's two steps of the end
// of a test, the settling of the outbox at start, and the sender thread, all begun again when the
// settings change. The end-of-test worker calls back into it, so it must outlive the worker.
class CentralLink : public QObject {
    Q_OBJECT
public:
    // The outbox lives in `appDir` beside the other data files; a new one starts from the record
    // template there. The station key kept at `stationKeyPath` is registered on the server.
    CentralLink(QString appDir, QString databasePassword,
                QString stationKeyPath = StationKey::defaultPath(), QObject* parent = nullptr);
    ~CentralLink() override;

    // With sending on, every record stored from now on also fills the outbox, what a stop left
    // held is settled first on `worker` and the record file in use caught up with, and the sender
    // starts; with it off, records are stored alone, the outbox follows no record file any more
    // (switching it on again does not send what was stored meanwhile), and the sender stops.
    void start(const CentralSettings& settings, OrderedJobRunner& worker);
    // The outbox's steps of the end-of-test pipeline: before the record write and after it.
    EndOfTestStep& holdStep() { return holdStep_; }
    EndOfTestStep& settleStep() { return settleStep_; }
    const CentralSettings& settings() const { return settings_; }
    // The tester line's state, as the main window shows it, for the station's heartbeat.
    void setLineState(const QString& state);
    // The operator confirmed, after stationKeyDiffers, that the server is to take this station's
    // key; the sender registers it and sends again.
    void confirmStationKey();

signals:
    // The status line for the main window; empty while sending is off.
    void statusLine(const QString& line);
    // An outbox failure, for the operator.
    void failed(const QString& description);
    // The server holds another key for this station and nothing is sent: the question for the
    // operator, asked once a start. A "yes" calls confirmStationKey.
    void stationKeyDiffers(const QString& question);

private:
    void settleAndCatchUp(OrderedJobRunner& worker);
    void forgetRecordFiles(const std::shared_ptr<OutboxRecording>& recording,
                           OrderedJobRunner& worker);
    void wakeSender();
    void retireSender();
    OutboxStep::Teller teller();

    QString appDir_;
    QString databasePassword_;
    QString stationKeyPath_;
    CentralSettings settings_;
    // The worker wakes the sender while the window thread may replace it.
    std::mutex senderMutex_;
    std::unique_ptr<OutboxSender> sender_;
    // Which sender's status the main window shows; a replaced one's may still be queued.
    quint64 senderNumber_ = 0;
    // Replaced senders, told to stop and never waited for on the window thread: each is freed
    // once its thread has ended, and the last ones when the link ends (at exit).
    std::vector<std::unique_ptr<OutboxSender>> retired_;
    QString lineState_;
    std::shared_ptr<StationHeartbeat> heartbeat_;
    // The outbox in use, none while sending is off; the steps take it when a test is handed over.
    std::shared_ptr<OutboxRecording> recording_;
    OutboxStep holdStep_;
    OutboxStep settleStep_;
};
