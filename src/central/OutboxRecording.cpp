#include "central/OutboxRecording.h"

#include "central/Outbox.h"
#include "common/AppError.h"

#include <optional>

OutboxRecording::OutboxRecording(QString outboxPath, QString templatePath, QString password,
                                 QString station, std::function<void()> released,
                                 std::function<void(const QString&)> failed)
    : outboxPath_(std::move(outboxPath)), templatePath_(std::move(templatePath)),
      password_(std::move(password)), station_(std::move(station)), released_(std::move(released)),
      failed_(std::move(failed)) {}

OutboxRecording::~OutboxRecording() = default;

Outbox& OutboxRecording::outbox() {
    if (!outbox_) {
        outbox_ = std::make_unique<Outbox>(outboxPath_, templatePath_, password_);
    }
    return *outbox_;
}

void OutboxRecording::store(const TestRecord& test, const QString& recordFile,
                            const std::function<void()>& write) {
    std::optional<qint64> held;
    try {
        held = outbox().hold(test, recordFile, station_);
    } catch (const AppError& error) {
        failed_(QStringLiteral("测试记录没有放入中心数据库发件箱：") + error.description());
    }
    try {
        write();
    } catch (...) {
        if (held) {
            try {
                outbox().drop(*held);
            } catch (const AppError& error) {
                // Still held: the next start finds the record missing from its file and drops it.
                failed_(error.description());
            }
        }
        throw;
    }
    if (!held) {
        return;
    }
    try {
        outbox().release(*held);
        released_();
    } catch (const AppError& error) {
        // Still held: the next start finds the record in its file and releases it.
        failed_(QStringLiteral("中心数据库发件箱：") + error.description());
    }
}

void OutboxRecording::recover() {
    try {
        if (const int unreadable = outbox().recover(); unreadable > 0) {
            failed_(QStringLiteral("中心数据库发件箱：%1 条记录的记录文件现在不能读取，这些记录"
                                   "暂不发送，下次启动时再核对。")
                        .arg(unreadable));
        }
    } catch (const AppError& error) {
        failed_(QStringLiteral("中心数据库发件箱：") + error.description());
    }
}
