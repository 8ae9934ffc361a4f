#pragma once

#include "central/CentralSettings.h"
#include "central/CentralStatus.h"

#include <QObject>
#include <QString>
#include <memory>
#include <mutex>
#include <vector>

class OrderedJobRunner;
class OutboxSender;
class StationHeartbeat;
class RecordSaving;

// A station's link to the central database for the whole run: the outbox's part in every save,
// the settling of the outbox at start, and the sender thread, all begun again when the settings
// change. The end-of-test worker calls back into it, so it must outlive the worker.
class CentralLink : public QObject {
    Q_OBJECT
public:
    // The outbox lives in `appDir` beside the other data files; a new one starts from the record
    // template there.
    CentralLink(QString appDir, QString databasePassword, QObject* parent = nullptr);
    ~CentralLink() override;

    // With sending on, every save through `saving` also fills the outbox, what a stop left held
    // is settled first on `worker`, and the sender starts; with it off, saves store the record
    // alone and the sender stops.
    void start(const CentralSettings& settings, RecordSaving& saving, OrderedJobRunner& worker);
    const CentralSettings& settings() const { return settings_; }
    // The tester line's state, as the main window shows it, for the station's heartbeat.
    void setLineState(const QString& state);

signals:
    // The status line for the main window; empty while sending is off.
    void statusLine(const QString& line);
    // An outbox failure, for the operator.
    void failed(const QString& description);

private:
    void wakeSender();
    void tellFailure(const QString& description);
    void retireSender();

    QString appDir_;
    QString databasePassword_;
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
};
