/*
 * Stands in for an FTP client in tests: testConnection, upload and settle each fill a Call and
 * pass it to record, which numbers it under the mutex. record then either keeps the request open
 * or, once endAtOnce has set an outcome, posts its end at once. Tests read what was asked through
 * calls() or open(), and end open requests oldest first with finishOldest, which emits finished as
 * a real end would.
 */
#include "FakeFtpClient.h"

#include "common/AppError.h"
#include "common/CodePage936.h"
#include "transfer/TransferFiles.h"
#include "transfer/TransferKey.h"

#include <QFile>
#include <QMutexLocker>

quint64 FakeFtpClient::testConnection(const FtpServer& server) {
    Call call;
    call.server = server;
    return record(call);
}

quint64 FakeFtpClient::upload(const FtpServer& server, const QString& localPath,
                              const QString& remoteName, const UploadGate& gate) {
    // The file is read at the call, so the Call keeps the content as it was then; an unreadable
    // file throws before any request number is used.
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly)) {
        throw AppError(ErrorNumber::FileAccess, QStringLiteral("cannot read ") + localPath);
    }
    Call call;
    call.isUpload = true;
    call.server = server;
    call.content = file.readAll();
    call.remoteName = remoteName;
    call.temporaryName = gate.temporaryName;
    return record(call);
}

quint64 FakeFtpClient::settle(const FtpServer& server, const QString& temporaryName,
                              const QString& remoteName, bool renameAllowed) {
    Call call;
    call.isSettle = true;
    call.server = server;
    call.remoteName = remoteName;
    call.temporaryName = temporaryName;
    call.renameAllowed = renameAllowed;
    return record(call);
}

quint64 FakeFtpClient::record(Call call) {
    const QMutexLocker lock(&mutex_);
    // Numbers start at 1 and rise by one per call of any kind, since last_ starts at 0; the third
    // call gets 3.
    call.request = ++last_;
    calls_.append(call);
    if (atOnce_) {
        FtpResult result;
        result.request = call.request;
        result.outcome = *atOnce_;
        // The end is queued rather than emitted here, so the caller has its request number before
        // finished arrives; such a request never enters open_.
        QMetaObject::invokeMethod(
            this, [this, result] { emit finished(result); }, Qt::QueuedConnection);
    } else {
        open_.append(call.request);
    }
    return call.request;
}

QList<FakeFtpClient::Call> FakeFtpClient::calls() const {
    const QMutexLocker lock(&mutex_);
    return calls_;
}

QList<FakeFtpClient::Call> FakeFtpClient::open() const {
    const QMutexLocker lock(&mutex_);
    QList<Call> waiting;
    // Walking calls_, which is in request order, keeps the result oldest first.
    for (const Call& call : calls_) {
        if (open_.contains(call.request)) {
            waiting.append(call);
        }
    }
    return waiting;
}

bool FakeFtpClient::finishOldest(FtpOutcome outcome, int replyCode) {
    FtpResult result;
    {
        const QMutexLocker lock(&mutex_);
        if (open_.isEmpty()) {
            return false;
        }
        // Only the number is taken under the lock, and finished is emitted after the lock is
        // released.
        result.request = open_.takeFirst();
    }
    result.outcome = outcome;
    result.replyCode = replyCode;
    emit finished(result);
    return true;
}

void FakeFtpClient::endAtOnce(FtpOutcome outcome) {
    const QMutexLocker lock(&mutex_);
    atOnce_ = outcome;
}

QStringList FakeFtpClient::Call::productNos() const {
    // The content is unscrambled with the default key and decoded as code page 936; lines are
    // split on CRLF, and each matching line keeps its text after the five-character prefix.
    const QString text = CodePage936::decode(
        TransferFiles::ScrambleTransferFile(content, TransferKey::defaultKey()));
    QStringList numbers;
    for (const QString& line : text.split(QStringLiteral("\r\n"))) {
        if (line.startsWith(QStringLiteral("产品编号:"))) {
            numbers.append(line.mid(5));
        }
    }
    return numbers;
}
