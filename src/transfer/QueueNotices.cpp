/*
 * Turns pending-queue outcomes into operator notices, each passed to the Prompter through inform
 * or warn, which choose the information or the warning icon. Failure notices are a fixed lead text
 * with the caller's reason appended. The automatic send failure joins two shared texts, so a
 * manual send and an automatic one share the first sentence.
 */
#include "transfer/QueueNotices.h"

#include "platform/Prompter.h"

namespace {
const QString kSendFailed = QStringLiteral("数据发送失败，请检查网络连接！");
const QString kKeptForManualSend = QStringLiteral("数据已保存，故障排除后可手动重新发送！");
const QString kAllInFlight =
    QStringLiteral("待发送的测试记录都正在发送中，本次发送结束后仍未发出的记录可再手动发送。");
} // namespace

void QueueNotices::noServer(const QString& reason) {
    warn(reason);
}

// One catch-up can give two notices: a count when records were queued late, and a warning when the
// followed file could not be caught up with.
void QueueNotices::caughtUp(const PendingUploads::CaughtUp& caughtUp) {
    if (caughtUp.older > 0) {
        inform(QStringLiteral("%1 条已保存但没有放入待发送队列的测试记录已补入队列。")
                   .arg(caughtUp.older));
    }
    if (!caughtUp.failure.isEmpty()) {
        warn(QStringLiteral("记录文件中的测试记录没有补入待发送队列：") + caughtUp.failure);
    }
}

void QueueNotices::notQueued(const QString& reason) {
    warn(QStringLiteral("测试记录没有存入待发送队列：") + reason);
}

void QueueNotices::notSent(const QString& reason) {
    warn(QStringLiteral("数据没有发送，测试记录留在待发送队列中：") + reason);
}

void QueueNotices::notRemoved(const QString& reason) {
    warn(QStringLiteral("已发送的测试记录没有从待发送队列中删除：") + reason);
}

// The first three cases exclude each other, in this order: an upload failure, then an empty queue,
// then a batch with request 0 and nothing unsendable. A send that goes on skips the two
// informational cases. The unsendable warning is separate, so a failure plus two unsendable
// records gives two warnings.
void QueueNotices::batchTaken(const PendingUploads::Batch& next, bool continuing) {
    const PendingUploads::Upload& upload = next.upload;
    const QStringList& unsendable = upload.batch.unsendable;
    if (!upload.failure.isEmpty()) {
        notSent(upload.failure);
    } else if (next.queueEmpty && !continuing) {
        inform(QStringLiteral("测试记录均已成功发送！"));
    } else if (upload.request == 0 && unsendable.isEmpty() && !continuing) {
        // A positive set-aside count is named; with none set aside, every pending record is taken
        // to be in flight already.
        inform(upload.batch.setAside > 0
                   ? QStringLiteral("待发送队列中只剩本次运行搁置的 %1 条测试记录。")
                         .arg(upload.batch.setAside)
                   : kAllInFlight);
    }
    if (!unsendable.isEmpty()) {
        // Each unsendable record gets its own line after the lead text.
        warn(QStringLiteral("以下待发送的测试记录含有 GBK 编码不能表示的字符，不能发送：\r\n") +
             unsendable.join(QStringLiteral("\r\n")));
    }
}

void QueueNotices::refused(const QString& remoteName, int times) {
    // The first arg fills %1 with the count and the second fills %2 with the name.
    warn(QStringLiteral("服务器 %1 次拒绝了文件名 %2：以它命名的测试记录本次运行不再发送，"
                        "仍留在待发送队列中，其余记录照常发送。")
             .arg(times)
             .arg(remoteName));
}

void QueueNotices::unreachable() {
    warn(QStringLiteral("连接失败，请检查网络连接！"));
}

void QueueNotices::sendFailed() {
    warn(kSendFailed);
}

void QueueNotices::autoSendFailed() {
    warn(kSendFailed + QStringLiteral("\r\n") + kKeptForManualSend);
}

void QueueNotices::hostUnreachable() {
    warn(QStringLiteral("主机连接失败，请检查网络连接！"));
}

void QueueNotices::startUpUnreachable() {
    warn(QStringLiteral("FTP连接失败，请检查网络连接或FTP设置！"));
}

void QueueNotices::settingsUnreachable() {
    warn(QStringLiteral("连接失败，请检查网络连接或FTP设置！"));
}

void QueueNotices::inform(const QString& text) {
    prompter_.notice(text, PromptIcon::Information);
}

void QueueNotices::warn(const QString& text) {
    prompter_.notice(text, PromptIcon::Warning);
}
