#include "transfer/PendingQueue.h"

#include "common/AppError.h"
#include "common/AppState.h"
#include "platform/Prompter.h"
#include "records/FinishedTest.h"
#include "settings/Defaults.h"
#include "transfer/FtpClient.h"
#include "transfer/PendingStore.h"
#include "transfer/QueueCatchUp.h"
#include "transfer/TransferFiles.h"
#include "transfer/TransferKeySetting.h"

#include <QPointer>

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
      storedServer_(std::move(storedServer)), store_(std::make_shared<PendingStore>()) {
    connect(&client_, &FtpClient::finished, this, &PendingQueue::stateEvent);
}

void PendingQueue::open() {
    const auto failure = std::make_shared<std::optional<AppError>>();
    worker_.post(QStringLiteral("打开待发送数据库"),
                 [store = store_, path = app_.AppDir + QStringLiteral("sendtmp.mdb"),
                  failure]() -> OrderedJobRunner::Outcome {
                     std::optional<AppError> error;
                     try {
                         store->open(path, Defaults::databasePassword());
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
        [store = store_, client = &client_, server] {
            Handover handover;
            settleOnWorker(handover, *store, *client, server);
            return handover;
        },
        [this](const Handover& handover) { trackSettling(handover); });
}

void PendingQueue::settleOnWorker(Handover& handover, PendingStore& store, FtpClient& client,
                                  const FtpServer& server) {
    try {
        for (const UploadJournal::Entry& entry : store.takeUnsettled()) {
            if (!UploadJournal::isServer(entry.server, server)) {
                // Sent again to the server now set: a test twice on two servers, never lost.
                store.abandon(entry.rowIds, entry.temporaryName);
                continue;
            }
            handover.settling.emplace_back(
                client.settle(server, entry.temporaryName, entry.remoteName, entry.renameAllowed),
                entry);
        }
    } catch (const AppError& error) {
        handover.failure = error.description();
    }
}

void PendingQueue::trackSettling(const Handover& handover) {
    for (const auto& [request, entry] : handover.settling) {
        track(request, {Kind::Settle, entry.rowIds, false, entry.temporaryName, entry.remoteName});
    }
}

// Records stored while transfer is off were never meant for the queue: the mark goes, and a file
// followed again starts at its last record.
void PendingQueue::postFollow() {
    if (OrderedJobRunner::Job follow = followWork()) {
        worker_.post(QStringLiteral("待发送队列补入记录"), std::move(follow));
    }
}

OrderedJobRunner::Job PendingQueue::followWork() {
    if (!open_ || !transferOn_.has_value()) {
        return {};
    }
    return withHandover(
        [store = store_, path = *transferOn_ ? recordFile_ : QString()] {
            Handover handover;
            try {
                if (path.isEmpty()) {
                    store->unfollow();
                } else {
                    handover.caughtUp =
                        QueueCatchUp::follow(*store, path, Defaults::databasePassword()).older;
                }
            } catch (const AppError& error) {
                handover.catchUpFailure = error.description();
            }
            return handover;
        },
        [this](const Handover& handover) { tellCaughtUp(handover); });
}

void PendingQueue::tellCaughtUp(const Handover& handover) {
    if (handover.caughtUp > 0) {
        tell(QStringLiteral("%1 条已保存但没有放入待发送队列的测试记录已补入队列。")
                 .arg(handover.caughtUp),
             true);
    }
    if (!handover.catchUpFailure.isEmpty()) {
        tell(QStringLiteral("记录文件中的测试记录没有补入待发送队列：") + handover.catchUpFailure);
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
    const OrderedJobRunner::Job job = withHandover(
        [store = store_, client = &client_, record = test.record, server, paths = paths()] {
            return queueOnWorker(*store, *client, record, server, paths);
        },
        [this, automatic = server.has_value()](const Handover& handover) {
            autoHandedOver(handover, automatic);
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

// Uploads left unsettled are settled first; while any settling is under way the send waits
// for it, since rows it lets go belong in this send's batches.
void PendingQueue::startManualBatch(const FtpServer& server, bool continuing) {
    post(
        QStringLiteral("手动发送"),
        [store = store_, client = &client_, server, paths = paths()] {
            Handover handover;
            settleOnWorker(handover, *store, *client, server);
            return handover.failure.isEmpty()
                       ? batchOnWorker(*store, *client, server, paths, std::move(handover))
                       : handover;
        },
        [this, continuing](const Handover& handover) { manualHandedOver(handover, continuing); });
}

std::optional<FtpServer> PendingQueue::serverOrTold() {
    try {
        return storedServer_();
    } catch (const AppError& error) {
        tell(error.description());
        return std::nullopt;
    }
}

PendingQueue::Paths PendingQueue::paths() const {
    return {app_.AppDir, app_.configIniPath()};
}

void PendingQueue::post(const QString& label, std::function<Handover()> job,
                        std::function<void(const Handover&)> then) {
    worker_.post(label, withHandover(std::move(job), std::move(then)));
}

OrderedJobRunner::Job PendingQueue::withHandover(std::function<Handover()> job,
                                                 std::function<void(const Handover&)> then) {
    return [self = QPointer(this), job = std::move(job),
            then = std::move(then)]() -> OrderedJobRunner::Outcome {
        const Handover handover = job();
        return [self, then, handover] {
            if (self) {
                then(handover);
            }
        };
    };
}

// The upload is noted before it starts, and its rename waits until the note says it may happen.
// The client takes the file as it is at this call, on the worker, before any later job can
// rebuild it. A file that cannot be written stops the upload: an older tmp.dat would not hold
// these rows.
void PendingQueue::handOver(Handover& handover, FtpClient& client, PendingStore& store,
                            const FtpServer& server, const Paths& paths) {
    PendingBatch& batch = handover.batch;
    try {
        store.noteUpload(batch, server);
    } catch (const AppError& error) {
        store.release(batch.rowIds);
        handover.failure = error.description();
        return;
    }
    try {
        TransferFiles::write(paths.appDir, batch.text,
                             TransferKeySetting::fromConfig(paths.configIni));
        UploadGate gate;
        gate.temporaryName = batch.temporaryName;
        gate.beforeRename = [journal = paths.appDir + QStringLiteral("sendtmp.mdb"),
                             name = batch.temporaryName] {
            return UploadJournal::allowRenameIn(journal, Defaults::databasePassword(), name);
        };
        handover.request = client.upload(server, TransferFiles::scrambledPath(paths.appDir),
                                         batch.remoteName, gate);
    } catch (const AppError& error) {
        store.abandon(batch.rowIds, batch.temporaryName);
        handover.failure = error.description();
    }
}

PendingQueue::Handover PendingQueue::queueOnWorker(PendingStore& store, FtpClient& client,
                                                   const TestRecord& test,
                                                   const std::optional<FtpServer>& server,
                                                   const Paths& paths) {
    Handover handover;
    qint64 rowId = 0;
    try {
        const QueueCatchUp::Result queued =
            QueueCatchUp::queueTest(store, test, Defaults::databasePassword());
        rowId = queued.testRow;
        handover.caughtUp = queued.older;
        handover.catchUpFailure = queued.failure;
    } catch (const AppError& error) {
        handover.notQueued = error.description();
        return handover;
    }
    if (!server) {
        return handover;
    }
    try {
        handover.batch = store.queuedTest(rowId);
    } catch (const AppError& error) {
        handover.failure = error.description();
        return handover;
    }
    handOver(handover, client, store, *server, paths);
    return handover;
}

PendingQueue::Handover PendingQueue::batchOnWorker(PendingStore& store, FtpClient& client,
                                                   const FtpServer& server, const Paths& paths,
                                                   Handover handover) {
    if (store.settling()) {
        handover.waitsForSettling = true;
        return handover;
    }
    try {
        handover.batch = store.nextBatch();
        handover.queueEmpty =
            handover.batch.isEmpty() && handover.batch.unsendable.isEmpty() && store.isEmpty();
    } catch (const AppError& error) {
        handover.failure = error.description();
        return handover;
    }
    if (!handover.batch.isEmpty()) {
        handOver(handover, client, store, server, paths);
    }
    return handover;
}

void PendingQueue::autoHandedOver(const Handover& handover, bool automatic) {
    tellCaughtUp(handover);
    if (!handover.notQueued.isEmpty()) {
        if (automatic) {
            setSendEnabled(transferIsOn());
        }
        tell(QStringLiteral("测试记录没有存入待发送队列：") + handover.notQueued);
        return;
    }
    if (!automatic) {
        return;
    }
    if (handover.request == 0) {
        setSendEnabled(transferIsOn());
        tell(QStringLiteral("数据没有发送，测试记录留在待发送队列中：") + handover.failure);
        return;
    }
    sendState_ = SendAuto;
    track(handover.request, {Kind::Auto, handover.batch.rowIds, false, handover.batch.temporaryName,
                             handover.batch.remoteName});
}

void PendingQueue::manualHandedOver(const Handover& handover, bool continuing) {
    trackSettling(handover);
    if (handover.waitsForSettling) {
        sendAfterSettling_ = true;
        return;
    }
    const QStringList& unsendable = handover.batch.unsendable;
    if (handover.request != 0) {
        sendState_ = SendManual;
        moreToSend_ = handover.batch.more;
        track(handover.request, {Kind::Manual, handover.batch.rowIds, handover.batch.more,
                                 handover.batch.temporaryName, handover.batch.remoteName});
    } else {
        if (continuing) {
            sendState_ = SendIdle;
        }
        moreToSend_ = false;
        setSendEnabled(transferIsOn());
    }
    if (!handover.failure.isEmpty()) {
        tell(QStringLiteral("数据没有发送，测试记录留在待发送队列中：") + handover.failure);
    } else if (handover.queueEmpty && !continuing) {
        tell(kAllSent, true);
    } else if (handover.request == 0 && unsendable.isEmpty() && !continuing) {
        tell(handover.batch.setAside > 0
                 ? QStringLiteral("待发送队列中只剩本次运行搁置的 %1 条测试记录。")
                       .arg(handover.batch.setAside)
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
    worker_.post(QStringLiteral("搁置被拒绝的记录"),
                 [store = store_, rowId = request.rowIds.first()]() -> OrderedJobRunner::Outcome {
                     store->setAside(rowId);
                     return {};
                 });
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

// Exactly the rows of this upload leave the queue. The next batch of a manual send is taken
// first, from the rows no upload holds (these still are held), so that its transfer runs while
// the removal waits for the disk.
void PendingQueue::removeSent(const Request& request, bool more) {
    post(
        QStringLiteral("删除已发送的记录"),
        [store = store_, client = &client_, rowIds = request.rowIds,
         temporaryName = request.temporaryName, more, server = manualServer_, paths = paths()] {
            Handover handover =
                more ? batchOnWorker(*store, *client, server, paths, Handover()) : Handover();
            try {
                store->remove(rowIds, temporaryName);
            } catch (const AppError& error) {
                handover.notRemoved = error.description();
            }
            return handover;
        },
        [this, more](const Handover& handover) {
            if (more) {
                manualHandedOver(handover, true);
            }
            if (!handover.notRemoved.isEmpty()) {
                tell(QStringLiteral("已发送的测试记录没有从待发送队列中删除：") +
                     handover.notRemoved);
            }
        });
}

void PendingQueue::abandon(const Request& request) {
    worker_.post(QStringLiteral("保留未发送的记录"),
                 [store = store_, rowIds = request.rowIds,
                  temporaryName = request.temporaryName]() -> OrderedJobRunner::Outcome {
                     store->abandon(rowIds, temporaryName);
                     return {};
                 });
}

void PendingQueue::keepUnsettled(const Request& request) {
    worker_.post(
        QStringLiteral("待核对的发送"),
        [store = store_, temporaryName = request.temporaryName]() -> OrderedJobRunner::Outcome {
            store->keepUnsettled(temporaryName);
            return {};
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
