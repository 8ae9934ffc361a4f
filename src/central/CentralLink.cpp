/*
 * Ties a station's outbox and sender to the central settings. start retires the previous sender
 * and heartbeat. With sending on, it then builds a new OutboxRecording, posts its recovery and
 * catch-up on the worker, and starts a fresh OutboxSender whose signals reach the window. The two
 * outbox steps read recording_ through a lambda when they run, so they take the recording current
 * at that moment. A sender number stamps each sender's signals, so that a replaced sender's late
 * status and key question are dropped.
 */
#include "central/CentralLink.h"

#include "central/OutboxRecording.h"
#include "central/OutboxSender.h"
#include "central/StationHeartbeat.h"
#include "common/BuildVersion.h"
#include "platform/OrderedJobRunner.h"

#include <QPointer>

namespace {
const QString kOutboxName = QStringLiteral("outbox.mdb");
const QString kTemplateName = QStringLiteral("record.mdb");
} // namespace

CentralLink::CentralLink(QString appDir, QString databasePassword, QString stationKeyPath,
                         QObject* parent)
    : QObject(parent), appDir_(std::move(appDir)), databasePassword_(std::move(databasePassword)),
      stationKeyPath_(std::move(stationKeyPath)),
      holdStep_(
          OutboxStep::Phase::Hold, [this] { return recording_; }, teller()),
      settleStep_(
          OutboxStep::Phase::Settle, [this] { return recording_; }, teller()) {}

OutboxStep::Teller CentralLink::teller() {
    // The teller holds a QPointer, so a failure reported after the link is gone is dropped rather
    // than emitted on a freed object.
    return [self = QPointer(this)](const QString& description) {
        if (self) {
            emit self->failed(description);
        }
    };
}

CentralLink::~CentralLink() {
    // Every retired sender is asked to stop before the current one is freed; the vector frees them
    // when the link's members are destroyed.
    for (const auto& retired : retired_) {
        retired->requestStop();
    }
    const std::lock_guard lock(senderMutex_);
    sender_.reset();
}

// The sender in use may be waiting for a server that does not answer: it is told to stop and
// left to end on its own thread, while the new settings take over at once.
void CentralLink::retireSender() {
    // Senders whose threads have ended are freed here, so retired_ keeps only senders still
    // running.
    std::erase_if(retired_, [](const auto& retired) { return retired->hasEnded(); });
    const std::lock_guard lock(senderMutex_);
    if (sender_) {
        sender_->requestStop();
        retired_.push_back(std::move(sender_));
    }
}

void CentralLink::start(const CentralSettings& settings, OrderedJobRunner& worker) {
    settings_ = settings;
    retireSender();
    heartbeat_.reset();
    // The old recording is kept only to tell it to forget its record files when sending is turned
    // off.
    const std::shared_ptr<OutboxRecording> previous = std::exchange(recording_, nullptr);
    // Every start, with sending on or off, bumps the number, so signals still queued from an
    // earlier sender no longer match.
    const quint64 number = ++senderNumber_;
    if (!settings.enabled) {
        if (previous) {
            forgetRecordFiles(previous, worker);
        }
        emit statusLine(QString());
        return;
    }
    const QString outboxPath = appDir_ + kOutboxName;
    const QString templatePath = appDir_ + kTemplateName;
    recording_ =
        std::make_shared<OutboxRecording>(outboxPath, templatePath, databasePassword_,
                                          settings.station.trimmed(), [this] { wakeSender(); });
    settleAndCatchUp(worker);
    auto sender = std::make_unique<OutboxSender>(
        settings, OutboxSender::Place{outboxPath, templatePath, databasePassword_},
        OutboxSender::Backoff{});
    heartbeat_ = std::make_shared<StationHeartbeat>(settings, BuildVersion::text());
    heartbeat_->setLineState(lineState_);
    sender->setHeartbeat(heartbeat_);
    sender->setStationKeyPath(stationKeyPath_);
    connect(sender.get(), &OutboxSender::statusChanged, this,
            [this, number](const CentralStatus& status) {
                if (number == senderNumber_) {
                    emit statusLine(status.line());
                }
            });
    connect(sender.get(), &OutboxSender::recordSetAside, this, &CentralLink::failed);
    connect(sender.get(), &OutboxSender::stationKeyDiffers, this,
            [this, number](const QString& question) {
                if (number == senderNumber_) {
                    emit stationKeyDiffers(question);
                }
            });
    emit statusLine(CentralStatus{}.line());
    const std::lock_guard lock(senderMutex_);
    sender_ = std::move(sender);
    sender_->start();
}

// What a stop left held is settled before the record file in use is caught up with, so that a
// copy settled there is not queued a second time from the file.
void CentralLink::settleAndCatchUp(OrderedJobRunner& worker) {
    worker.post(QStringLiteral("中心数据库发件箱"),
                [recording = recording_, followed = holdStep_.followedFile(),
                 tell = teller()]() -> OrderedJobRunner::Outcome {
                    // recover runs first, and catchUp runs only when the hold step follows a
                    // record file; both results go to the teller together.
                    const QString recovered = recording->recover();
                    return OutboxStep::telling(
                        tell,
                        {recovered, followed.isEmpty() ? QString() : recording->catchUp(followed)});
                });
}

// The outbox that was in use stops following its record files behind the work already handed to
// it.
void CentralLink::forgetRecordFiles(const std::shared_ptr<OutboxRecording>& recording,
                                    OrderedJobRunner& worker) {
    worker.post(QStringLiteral("中心数据库发件箱"),
                [recording, tell = teller()]() -> OrderedJobRunner::Outcome {
                    return OutboxStep::telling(tell, {recording->forgetRecordFiles()});
                });
}

void CentralLink::setLineState(const QString& state) {
    // The state is kept so that a heartbeat built by a later start begins with it too.
    lineState_ = state;
    if (heartbeat_) {
        heartbeat_->setLineState(state);
    }
}

void CentralLink::confirmStationKey() {
    const std::lock_guard lock(senderMutex_);
    if (sender_) {
        sender_->confirmKeyChange();
    }
}

void CentralLink::wakeSender() {
    const std::lock_guard lock(senderMutex_);
    if (sender_) {
        sender_->wake();
    }
}
