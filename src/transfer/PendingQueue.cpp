#include "transfer/PendingQueue.h"

#include "common/AppError.h"
#include "common/AppState.h"
#include "records/FinishedTest.h"
#include "transfer/FtpClient.h"

#include <algorithm>
#include <utility>

PendingQueue::PendingQueue(AppState& app, OrderedJobRunner& worker, FtpClient& client,
                           Prompter& prompter, ServerSource storedServer, QObject* parent)
    : QObject(parent), app_(app), worker_(worker, client, *this), client_(client),
      notices_(prompter), storedServer_(std::move(storedServer)) {
    connect(&client_, &FtpClient::finished, this, &PendingQueue::stateEvent);
}

void PendingQueue::open() {
    open_ = false;
    worker_.open(app_.AppDir + QStringLiteral("sendtmp.mdb"));
    open_ = true;
}

void PendingQueue::switchTransfer(bool FTPen) {
    if (!FTPen) {
        sendState_ = SendIdle;
    }
    setSendEnabled(FTPen);
    emit transferShown(FTPen);
    transferOn_ = FTPen;
    postFollow();
}

// Uploads a stop left unsettled are settled once the start-up check has reached the server, and
// before each manual send; a server that cannot tell leaves them for the next manual send.
void PendingQueue::settleUnfinished(const FtpServer& server) {
    worker_.post(
        QStringLiteral("核对未完成的发送"),
        [server](PendingUploads& uploads) { return uploads.settleUnfinished(server); },
        [this](const PendingUploads::Settling& settling) { trackSettling(settling.requests); });
}

void PendingQueue::trackSettling(const PendingUploads::SettlingRequests& settling) {
    for (const auto& [request, entry] : settling) {
        track(request, {Kind::Settle, entry.rowIds, false, entry.temporaryName, entry.remoteName});
    }
}

void PendingQueue::postFollow() {
    if (OrderedJobRunner::Job follow = followWork()) {
        worker_.postJob(QStringLiteral("待发送队列补入记录"), std::move(follow));
    }
}

OrderedJobRunner::Job PendingQueue::followWork() {
    if (!open_ || !transferOn_.has_value()) {
        return {};
    }
    return worker_.job(
        [path = *transferOn_ ? recordFile_ : QString()](PendingUploads& uploads) {
            return uploads.follow(path);
        },
        [this](const PendingUploads::CaughtUp& caughtUp) { notices_.caughtUp(caughtUp); });
}

void PendingQueue::testConnection(ConnectionCheck origin, const FtpServer& server) {
    const quint64 request = client_.testConnection(server);
    sendState_ = SendTest;
    emit transferShown(true);
    Request check;
    check.kind = origin == ConnectionCheck::StartUp ? Kind::StartUpCheck : Kind::SettingsCheck;
    track(request, check);
}

QString PendingQueue::stepName() const {
    return QStringLiteral("待发送队列");
}

// With automatic sending the button waits for this send; settings that name no server still
// queue the test, for a manual send once they are mended. This runs inside the poll tick that
// took the "E" event, so what goes wrong is told after it. A manual save is not queued: the
// queue follows the autosave file.
EndOfTestStep::Work PendingQueue::forTest(const FinishedTest& test) {
    if (test.origin != FinishedTest::Origin::TestEnded || !app_.FTPen) {
        return {};
    }
    std::optional<FtpServer> server;
    if (app_.AutoSend) {
        try {
            server = storedServer_();
        } catch (const AppError& error) {
            QMetaObject::invokeMethod(
                this, [this, reason = error.description()] { notices_.noServer(reason); },
                Qt::QueuedConnection);
        }
    }
    if (server) {
        setSendEnabled(false);
    }
    const OrderedJobRunner::Job job = worker_.job(
        [record = test.record, server, paths = paths()](PendingUploads& uploads) {
            return uploads.queueTest(record, server, paths);
        },
        [this, automatic = server.has_value()](const PendingUploads::QueuedTest& queued) {
            autoHandedOver(queued, automatic);
        });
    return [job](FinishedTest&) { return job(); };
}

// The queue follows the autosave file once transfer is known on.
EndOfTestStep::CatchUp PendingQueue::forCatchUp(const QString& recordFile) {
    recordFile_ = recordFile;
    return followWork();
}

void PendingQueue::CmdSend() {
    const std::optional<FtpServer> server = serverOrTold();
    if (!server) {
        return;
    }
    setSendEnabled(false);
    manualServer_ = *server;
    unansweredSettling_.reset();
    startManualBatch(*server, false);
}

// While any settling is under way the send waits for it.
void PendingQueue::startManualBatch(const FtpServer& server, bool continuing) {
    worker_.post(
        QStringLiteral("手动发送"),
        [server, paths = paths()](PendingUploads& uploads) {
            return uploads.beginManualSend(server, paths);
        },
        [this, continuing](const PendingUploads::ManualSend& send) {
            trackSettling(send.settling);
            manualHandedOver(send.batch, continuing);
        });
}

std::optional<FtpServer> PendingQueue::serverOrTold() {
    try {
        return storedServer_();
    } catch (const AppError& error) {
        notices_.noServer(error.description());
        return std::nullopt;
    }
}

PendingUploads::Paths PendingQueue::paths() const {
    return {app_.AppDir, app_.configIniPath()};
}

void PendingQueue::autoHandedOver(const PendingUploads::QueuedTest& queued, bool automatic) {
    notices_.caughtUp(queued.caughtUp);
    if (!queued.notQueued.isEmpty()) {
        if (automatic) {
            setSendEnabled(transferIsOn());
        }
        notices_.notQueued(queued.notQueued);
        return;
    }
    if (!automatic) {
        return;
    }
    const PendingUploads::Upload& upload = queued.upload;
    if (upload.request == 0) {
        setSendEnabled(transferIsOn());
        notices_.notSent(upload.failure);
        return;
    }
    sendState_ = SendAuto;
    track(upload.request, {Kind::Auto, upload.batch.rowIds, false, upload.batch.temporaryName,
                           upload.batch.remoteName});
}

// The settlings a batch waits for may all have ended while it was being taken: their rows are
// let go by jobs posted before any later batch, so the send goes on at once.
void PendingQueue::manualHandedOver(const PendingUploads::Batch& next, bool continuing) {
    if (next.waitsForSettling) {
        if (settlingUnderWay()) {
            sendAfterSettling_ = true;
        } else {
            settlingEnded();
        }
        return;
    }
    const PendingUploads::Upload& upload = next.upload;
    if (upload.request != 0) {
        sendState_ = SendManual;
        moreToSend_ = upload.batch.more;
        track(upload.request, {Kind::Manual, upload.batch.rowIds, upload.batch.more,
                               upload.batch.temporaryName, upload.batch.remoteName});
    } else {
        if (continuing) {
            sendState_ = SendIdle;
        }
        moreToSend_ = false;
        setSendEnabled(transferIsOn());
    }
    notices_.batchTaken(next, continuing);
}

// An upload's end may come before the worker's report of it: it waits here for its request.
void PendingQueue::track(quint64 request, const Request& what) {
    inFlight_[request] = what;
    const auto early = early_.find(request);
    if (early != early_.end()) {
        const FtpResult result = early->second;
        early_.erase(early);
        stateEvent(result);
    }
}

void PendingQueue::stateEvent(const FtpResult& result) {
    const auto found = inFlight_.find(result.request);
    if (found == inFlight_.end()) {
        early_[result.request] = result;
        return;
    }
    const Request request = found->second;
    inFlight_.erase(found);
    if (request.kind == Kind::Settle) {
        settled(request, result);
        return;
    }
    switch (result.outcome) {
    case FtpOutcome::Completed:
        completed(request);
        return;
    case FtpOutcome::NoConnection:
        unreachable(request);
        return;
    case FtpOutcome::Failed:
        failed(request, result);
        return;
    }
}

// A server that cannot tell now is asked again at the next manual send.
void PendingQueue::settled(const Request& request, const FtpResult& result) {
    if (result.outcome != FtpOutcome::Completed) {
        keepUnsettled(request);
        unansweredSettling_ = result.outcome;
    } else if (result.landed) {
        removeSent(request, false);
    } else {
        abandon(request);
    }
    if (sendAfterSettling_ && !settlingUnderWay()) {
        sendAfterSettling_ = false;
        settlingEnded();
    }
}

// A manual send that waited for settling goes on once the server has answered every one. One it
// could not answer ends the send, its rows kept, since that server would not take a batch
// either; it ends as any failed manual send does, the button left as the press left it.
void PendingQueue::settlingEnded() {
    const std::optional<FtpOutcome> unanswered = std::exchange(unansweredSettling_, std::nullopt);
    if (!unanswered && transferIsOn()) {
        startManualBatch(manualServer_, false);
        return;
    }
    sendState_ = SendIdle;
    if (!unanswered) {
        return;
    }
    if (*unanswered == FtpOutcome::NoConnection) {
        notices_.unreachable();
    } else {
        notices_.sendFailed();
    }
}

bool PendingQueue::settlingUnderWay() const {
    return std::any_of(inFlight_.begin(), inFlight_.end(),
                       [](const auto& request) { return request.second.kind == Kind::Settle; });
}

void PendingQueue::completed(const Request& request) {
    switch (request.kind) {
    case Kind::StartUpCheck:
        if (const std::optional<FtpServer> server = serverOrTold()) {
            settleUnfinished(*server);
        }
        return;
    case Kind::SettingsCheck:
    case Kind::Settle:
        return;
    case Kind::Manual: {
        // Transfer switched off meanwhile: the batches behind this one stay queued.
        const bool more = request.more && transferIsOn();
        setSendEnabled(transferIsOn());
        removeSent(request, more);
        if (!more) {
            sendState_ = SendIdle;
            moreToSend_ = false;
        }
        return;
    }
    case Kind::Auto:
        setSendEnabled(transferIsOn());
        removeSent(request, false);
        sendState_ = SendIdle;
        return;
    }
}

// The rows stay queued once, for a manual send; the automatic send does not queue them again.
// Rows whose file may have landed stay held until settling tells.
void PendingQueue::failed(const Request& request, const FtpResult& result) {
    switch (request.kind) {
    case Kind::StartUpCheck:
    case Kind::SettingsCheck:
        setSendEnabled(false);
        sendState_ = SendIdle;
        notices_.hostUnreachable();
        return;
    case Kind::Settle:
        return;
    case Kind::Manual:
    case Kind::Auto:
        if (result.inDoubt) {
            keepUnsettled(request);
        } else {
            abandon(request);
            countRefusal(request, result);
        }
        break;
    }
    if (request.kind == Kind::Manual) {
        sendState_ = SendIdle;
        notices_.sendFailed();
    } else {
        setSendEnabled(transferIsOn());
        notices_.autoSendFailed();
    }
}

// A name the server refuses would hold back every batch behind the record it comes from: after
// the third refusal that record is set aside for this run, and the rest goes on.
void PendingQueue::countRefusal(const Request& request, const FtpResult& result) {
    if (!FtpResult::refusesFile(result.replyCode) || request.rowIds.isEmpty() ||
        ++refusals_[request.remoteName] < kRefusalsBeforeSetAside) {
        return;
    }
    refusals_.erase(request.remoteName);
    worker_.postQuietly(
        QStringLiteral("搁置被拒绝的记录"),
        [rowId = request.rowIds.first()](PendingUploads& uploads) { uploads.setAside(rowId); });
    notices_.refused(request.remoteName, kRefusalsBeforeSetAside);
}

void PendingQueue::unreachable(const Request& request) {
    switch (request.kind) {
    case Kind::StartUpCheck:
    case Kind::SettingsCheck:
        setSendEnabled(false);
        emit transferShown(false);
        app_.AutoSend = false;
        if (request.kind == Kind::StartUpCheck) {
            notices_.startUpUnreachable();
        } else {
            notices_.settingsUnreachable();
        }
        return;
    case Kind::Settle:
        return;
    case Kind::Manual:
    case Kind::Auto:
        abandon(request);
        notices_.unreachable();
        return;
    }
}

// Exactly the rows of this upload leave the queue; a manual send with more behind it goes on.
void PendingQueue::removeSent(const Request& request, bool more) {
    worker_.post(
        QStringLiteral("删除已发送的记录"),
        [rowIds = request.rowIds, temporaryName = request.temporaryName,
         nextBatchTo = more ? std::optional(manualServer_) : std::nullopt,
         paths = paths()](PendingUploads& uploads) {
            return uploads.removeSent(rowIds, temporaryName, nextBatchTo, paths);
        },
        [this](const PendingUploads::Removal& removal) {
            if (removal.next) {
                manualHandedOver(*removal.next, true);
            }
            if (!removal.notRemoved.isEmpty()) {
                notices_.notRemoved(removal.notRemoved);
            }
        });
}

void PendingQueue::abandon(const Request& request) {
    worker_.postQuietly(QStringLiteral("保留未发送的记录"),
                        [rowIds = request.rowIds, temporaryName = request.temporaryName](
                            PendingUploads& uploads) { uploads.abandon(rowIds, temporaryName); });
}

void PendingQueue::keepUnsettled(const Request& request) {
    worker_.postQuietly(QStringLiteral("待核对的发送"),
                        [temporaryName = request.temporaryName](PendingUploads& uploads) {
                            uploads.keepUnsettled(temporaryName);
                        });
}

bool PendingQueue::transferIsOn() const {
    return transferOn_.value_or(true);
}

void PendingQueue::setSendEnabled(bool enabled) {
    sendEnabled_ = enabled;
    emit sendEnabledChanged(enabled);
}
