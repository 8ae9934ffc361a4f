#include "central/OutboxRecording.h"

#include "central/Outbox.h"
#include "common/AppError.h"

#include <QFileInfo>

namespace {
const QString kOutboxPrefix = QStringLiteral("中心数据库发件箱：");
} // namespace

OutboxRecording::OutboxRecording(QString outboxPath, QString templatePath, QString password,
                                 QString station, std::function<void()> released)
    : outboxPath_(std::move(outboxPath)), templatePath_(std::move(templatePath)),
      password_(std::move(password)), station_(std::move(station)), released_(std::move(released)) {
}

OutboxRecording::~OutboxRecording() = default;

Outbox& OutboxRecording::outbox() {
    if (!outbox_) {
        outbox_ = std::make_unique<Outbox>(outboxPath_, templatePath_, password_);
    }
    return *outbox_;
}

QString OutboxRecording::hold(const TestRecord& test, const QString& recordFile) {
    held_.reset();
    try {
        held_ = outbox().hold(test, recordFile, station_);
    } catch (const AppError& error) {
        return QStringLiteral("测试记录没有放入中心数据库发件箱：%1 记录存入记录文件后，"
                              "发件箱恢复时从记录文件补发。")
            .arg(error.description());
    }
    return {};
}

// A copy left held by a failure here is settled at the next start from the record file itself.
QString OutboxRecording::settle(bool stored, const std::optional<SealLink>& seal) {
    const std::optional<qint64> held = std::exchange(held_, std::nullopt);
    if (!held) {
        return {};
    }
    try {
        if (!stored) {
            outbox().drop(*held);
            return {};
        }
        outbox().release(*held, seal);
    } catch (const AppError& error) {
        return kOutboxPrefix + error.description();
    }
    released_();
    return {};
}

QString OutboxRecording::recover() {
    try {
        if (const int unreadable = outbox().recover(); unreadable > 0) {
            return kOutboxPrefix + QStringLiteral("%1 条记录的记录文件现在不能读取，这些记录"
                                                  "暂不发送，下次启动时再核对。")
                                       .arg(unreadable);
        }
    } catch (const AppError& error) {
        return kOutboxPrefix + error.description();
    }
    return {};
}

// A record file that is not there (a share not mounted yet) has nothing to catch up with; its own
// opening tells the operator, and the next copy released for it catches up. The sender is woken
// only when there is something new for it.
QString OutboxRecording::catchUp(const QString& recordFile) {
    if (!QFileInfo::exists(recordFile)) {
        return {};
    }
    Outbox::CaughtUp caughtUp;
    try {
        caughtUp = outbox().catchUp(recordFile, station_);
    } catch (const AppError& error) {
        return kOutboxPrefix + QStringLiteral("没有从记录文件“%1”补入记录：%2")
                                   .arg(recordFile, error.description());
    }
    if (caughtUp.queued > 0) {
        released_();
    }
    if (caughtUp.restarted) {
        return kOutboxPrefix + QStringLiteral("记录文件“%1”已被替换或删改，其中已有的记录不再补发，"
                                              "从现在起存入的记录照常发送。")
                                   .arg(recordFile);
    }
    return {};
}

QString OutboxRecording::forgetRecordFiles() {
    try {
        outbox().forgetRecordFiles(station_);
    } catch (const AppError& error) {
        return kOutboxPrefix + error.description();
    }
    return {};
}
