#include "central/OutboxRecording.h"

#include "central/Outbox.h"
#include "common/AppError.h"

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
        return QStringLiteral("测试记录没有放入中心数据库发件箱：") + error.description();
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
