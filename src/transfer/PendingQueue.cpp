#include "transfer/PendingQueue.h"

#include "common/AppError.h"
#include "common/AppState.h"
#include "platform/Prompter.h"
#include "records/FinishedTest.h"
#include "transfer/FtpClient.h"

#include <QPointer>
#include <type_traits>

namespace {
const QString kUnreachable = QStringLiteral("连接失败，请检查网络连接！");
const QString kHostUnreachable = QStringLiteral("主机连接失败，请检查网络连接！");
const QString kSendFailed = QStringLiteral("数据发送失败，请检查网络连接！");
const QString kKeptForManualSend = QStringLiteral("数据已保存，故障排除后可手动重新发送！");
const QString kStartUpUnreachable = QStringLiteral("FTP连接失败，请检查网络连接或FTP设置！");
const QString kSettingsUnreachable = QStringLiteral("连接失败，请检查网络连接或FTP设置！");
const QString kAllSent = QStringLiteral("测试记录均已成功发送！");
const QString kAllInFlight =
    QStringLiteral("待发送的测试记录都正在发送中，本次发送结束后仍未发出的记录可再手动发送。");
} // namespace

PendingQueue::PendingQueue(AppState& app, OrderedJobRunner& worker, FtpClient& client,
                           Prompter& prompter, ServerSource storedServer, QObject* parent)
    : QObject(parent), app_(app), worker_(worker), client_(client), prompter_(prompter),
      storedServer_(std::move(storedServer)), uploads_(std::make_shared<PendingUploads>(client)) {
    connect(&client_, &FtpClient::finished, this, &PendingQueue::stateEvent);
}

template <typename Job, typename Then>
void PendingQueue::post(const QString& label, Job job, Then then) {
    worker_.post(label, withResult(std::move(job), std::move(then)));
}

template <typename Job, typename Then>
OrderedJobRunner::Job PendingQueue::withResult(Job job, Then then) {
    return [self = QPointer(this), uploads = uploads_, job = std::move(job),
            then = std::move(then)]() -> OrderedJobRunner::Outcome {
        std::invoke_result_t<Job&, PendingUploads&> result = job(*uploads);
        return [self, then, result = std::move(result)] {
            if (self) {
                then(result);
            }
        };
    };
}

void PendingQueue::postQuietly(const QString& label, std::function<void(PendingUploads&)> job) {
    worker_.post(label, [uploads = uploads_, job = std::move(job)]() -> OrderedJobRunner::Outcome {
        job(*uploads);
        return {};
    });
}

void PendingQueue::open() {
    const auto failure = std::make_shared<std::optional<AppError>>();
    worker_.post(QStringLiteral("打开待发送数据库"),
                 [uploads = uploads_, path = app_.AppDir + QStringLiteral("sendtmp.mdb"),
                  failure]() -> OrderedJobRunner::Outcome {
                     std::optional<AppError> error;
                     try {
                         uploads->open(path);
                     } catch (const AppError& raised) {
                         error = raised;
                     }
                     return [failure, error] { *failure = error; };
                 });
    worker_.waitForIdle(QDeadlineTimer(QDeadlineTimer::Forever));
    open_ = !failure->has_value();
    if (*failure) {
        throw **failure;
    }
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
    post(
        QStringLiteral("核对未完成的发送"),
        [server](PendingUploads& uploads) { return uploads.settleUnfinished(server); },
        [this](const PendingUploads::Settling& settling) { trackSettling(settling.requests); });
}

void PendingQueue::trackSettling(
    const std::vector<std::pair<quint64, UploadJournal::Entry>>& settling) {
    for (const auto& [request, entry] : settling) {
        track(request, {Kind::Settle, entry.rowIds, false, entry.temporaryName, entry.remoteName});
    }
}

void PendingQueue::postFollow() {
    if (OrderedJobRunner::Job follow = followWork()) {
        worker_.post(QStringLiteral("待发送队列补入记录"), std::move(follow));
    }
}

OrderedJobRunner::Job PendingQueue::followWork() {
    if (!open_ || !transferOn_.has_value()) {
        return {};
    }
    return withResult([path = *transferOn_ ? recordFile_ : QString()](
                          PendingUploads& uploads) { return uploads.follow(path); },
                      [this](const PendingUploads::CaughtUp& caughtUp) { tellCaughtUp(caughtUp); });
}

void PendingQueue::tellCaughtUp(const PendingUploads::CaughtUp& caughtUp) {
    if (caughtUp.older > 0) {
        tell(QStringLiteral("%1 条已保存但没有放入待发送队列的测试记录已补入队列。")
                 .arg(caughtUp.older),
             true);
    }
    if (!caughtUp.failure.isEmpty()) {
        tell(QStringLiteral("记录文件中的测试记录没有补入待发送队列：") + caughtUp.failure);
    }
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
                this, [this, text = error.description()] { tell(text); }, Qt::QueuedConnection);
        }
    }
    if (server) {
        setSendEnabled(false);
    }
    const OrderedJobRunner::Job job = withResult(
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
    startManualBatch(*server, false);
}

// While any settling is under way the send waits for it.
void PendingQueue::startManualBatch(const FtpServer& server, bool continuing) {
    post(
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
        tell(error.description());
        return std::nullopt;
    }
}

PendingUploads::Paths PendingQueue::paths() const {
    return {app_.AppDir, app_.configIniPath()};
}

void PendingQueue::autoHandedOver(const PendingUploads::QueuedTest& queued, bool automatic) {
    tellCaughtUp(queued.caughtUp);
    if (!queued.notQueued.isEmpty()) {
        if (automatic) {
            setSendEnabled(transferIsOn());
        }
        tell(QStringLiteral("测试记录没有存入待发送队列：") + queued.notQueued);
        return;
    }
    if (!automatic) {
        return;
    }
    const PendingUploads::Upload& upload = queued.upload;
    if (upload.request == 0) {
        setSendEnabled(transferIsOn());
        tell(QStringLiteral("数据没有发送，测试记录留在待发送队列中：") + upload.failure);
        return;
    }
    sendState_ = SendAuto;
    track(upload.request, {Kind::Auto, upload.batch.rowIds, false, upload.batch.temporaryName,
                           upload.batch.remoteName});
}

void PendingQueue::manualHandedOver(const PendingUploads::Batch& next, bool continuing) {
    if (next.waitsForSettling) {
        sendAfterSettling_ = true;
        return;
    }
    const PendingUploads::Upload& upload = next.upload;
    const QStringList& unsendable = upload.batch.unsendable;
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
    if (!upload.failure.isEmpty()) {
        tell(QStringLiteral("数据没有发送，测试记录留在待发送队列中：") + upload.failure);
    } else if (next.queueEmpty && !continuing) {
        tell(kAllSent, true);
    } else if (upload.request == 0 && unsendable.isEmpty() && !continuing) {
        tell(upload.batch.setAside > 0
                 ? QStringLiteral("待发送队列中只剩本次运行搁置的 %1 条测试记录。")
                       .arg(upload.batch.setAside)
                 : kAllInFlight,
             true);
    }
    if (!unsendable.isEmpty()) {
        tell(QStringLiteral("以下待发送的测试记录含有 GBK 编码不能表示的字符，不能发送：\r\n") +
             unsendable.join(QStringLiteral("\r\n")));
    }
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

// A server that cannot tell now is asked again at the next manual send; a manual send that was
// waiting for it ends, its rows kept, since that server would not take a batch either.
void PendingQueue::settled(const Request& request, const FtpResult& result) {
    const bool answered = result.outcome == FtpOutcome::Completed;
    if (!answered) {
        keepUnsettled(request);
    } else if (result.landed) {
        removeSent(request, false);
    } else {
        abandon(request);
    }
    if (!sendAfterSettling_) {
        return;
    }
    sendAfterSettling_ = false;
    if (answered && transferIsOn()) {
        startManualBatch(manualServer_, false);
        return;
    }
    sendState_ = SendIdle;
    setSendEnabled(transferIsOn());
    if (!answered) {
        tell(result.outcome == FtpOutcome::NoConnection ? kUnreachable : kSendFailed);
    }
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
        tell(kHostUnreachable);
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
        tell(kSendFailed);
    } else {
        setSendEnabled(transferIsOn());
        tell(kSendFailed + QStringLiteral("\r\n") + kKeptForManualSend);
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
    postQuietly(
        QStringLiteral("搁置被拒绝的记录"),
        [rowId = request.rowIds.first()](PendingUploads& uploads) { uploads.setAside(rowId); });
    tell(QStringLiteral("服务器 %1 次拒绝了文件名 %2：以它命名的测试记录本次运行不再发送，"
                        "仍留在待发送队列中，其余记录照常发送。")
             .arg(kRefusalsBeforeSetAside)
             .arg(request.remoteName));
}

void PendingQueue::unreachable(const Request& request) {
    switch (request.kind) {
    case Kind::StartUpCheck:
    case Kind::SettingsCheck:
        setSendEnabled(false);
        emit transferShown(false);
        app_.AutoSend = false;
        tell(request.kind == Kind::StartUpCheck ? kStartUpUnreachable : kSettingsUnreachable);
        return;
    case Kind::Settle:
        return;
    case Kind::Manual:
    case Kind::Auto:
        abandon(request);
        tell(kUnreachable);
        return;
    }
}

// Exactly the rows of this upload leave the queue; a manual send with more behind it goes on.
void PendingQueue::removeSent(const Request& request, bool more) {
    post(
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
                tell(QStringLiteral("已发送的测试记录没有从待发送队列中删除：") +
                     removal.notRemoved);
            }
        });
}

void PendingQueue::abandon(const Request& request) {
    postQuietly(QStringLiteral("保留未发送的记录"),
                [rowIds = request.rowIds, temporaryName = request.temporaryName](
                    PendingUploads& uploads) { uploads.abandon(rowIds, temporaryName); });
}

void PendingQueue::keepUnsettled(const Request& request) {
    postQuietly(QStringLiteral("待核对的发送"),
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

void PendingQueue::tell(const QString& text, bool information) {
    prompter_.notice(text, information ? PromptIcon::Information : PromptIcon::Warning);
}
