#pragma once

#include <QString>
#include <functional>
#include <memory>

class Outbox;
struct TestRecord;

// The outbox's part in storing a record, on the end-of-test worker: a held copy is written
// before the record file is touched and released once the record is stored, so that no stop can
// leave a stored record without its copy, nor send a copy of a record that was never stored.
// Each copy is stamped with the station as it was when the record was stored. The outbox is
// opened on the worker's thread at its first use.
class OutboxRecording {
public:
    OutboxRecording(QString outboxPath, QString templatePath, QString password, QString station,
                    std::function<void()> released, std::function<void(const QString&)> failed);
    ~OutboxRecording();

    // Runs `write`, which stores the test in `recordFile`, with the copy around it. A failure of
    // the outbox is told through `failed` and never keeps the record from its file; a failure of
    // `write` is passed on.
    void store(const TestRecord& test, const QString& recordFile,
               const std::function<void()>& write);
    // Settles what a stop left held, and tells of copies whose record file cannot be read now;
    // on the worker, before the first record.
    void recover();

private:
    Outbox& outbox();

    QString outboxPath_;
    QString templatePath_;
    QString password_;
    QString station_;
    std::function<void()> released_;
    std::function<void(const QString&)> failed_;
    std::unique_ptr<Outbox> outbox_;
};
