#pragma once

#include "records/SealLink.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class Outbox;
struct TestRecord;

// The outbox's part in storing a record, on the end-of-test worker: a held copy is written
// before the record file is touched and settled once the record write has ended, released when
// the record is stored and dropped when it is not, so that no stop can leave a stored record
// without its copy, nor send a copy of a record that was never stored. A record whose copy could
// not be written at all is queued from its record file by the next copy released for that file,
// or by the catch-up at the next start. Each copy is stamped with
// the station as it was when the record was stored. The outbox is opened on the worker's thread
// at its first use. Failures come back as texts for the operator; none keeps a record from its
// file.
class OutboxRecording {
public:
    OutboxRecording(QString outboxPath, QString templatePath, QString password, QString station,
                    std::function<void()> released);
    ~OutboxRecording();

    // Before the record write: a held copy of `test`, bound for `recordFile`.
    QString hold(const TestRecord& test, const QString& recordFile);
    // After the record write: the copy held is released, with the record's `seal`, when the
    // record was `stored`, dropped when it was not.
    QString settle(bool stored, const std::optional<SealLink>& seal = std::nullopt);
    // Settles what a stop left held, and tells of copies whose record file cannot be read now;
    // on the worker, before the first record.
    QString recover();
    // Queues the records of `recordFile` whose copy could not be written; on the worker.
    QString catchUp(const QString& recordFile);
    // Sending is switched off: the records whose copy is missing are queued a last time, and the
    // outbox follows no record file until sending is switched on again.
    QString forgetRecordFiles();

private:
    Outbox& outbox();

    QString outboxPath_;
    QString templatePath_;
    QString password_;
    QString station_;
    std::function<void()> released_;
    std::unique_ptr<Outbox> outbox_;
    // The copy held for the record being written.
    std::optional<qint64> held_;
};
