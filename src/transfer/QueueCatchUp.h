#pragma once

#include <QString>
#include <QtGlobal>

class PendingStore;
struct TestRecord;

// Brings the pending queue up to the record file it follows, which is the one that counts: each
// record stored there since the last one queued is queued once, in order, also after a stop
// between storing a test and queueing it, or a queue that could not be written for a while.
// Runs on the end-of-test worker.
class QueueCatchUp {
public:
    // Records queued in one transaction.
    static constexpr int kChunk = 500;

    struct Result {
        // Stored records queued late; the test just ended is not counted.
        int older = 0;
        // The queue's row of the test just ended; 0 when no test was queued.
        qint64 testRow = 0;
        // Why the followed file could not be caught up with; the test is queued all the same.
        QString failure;
    };

    // Follows the record file at `path` and queues what it holds beyond the mark. A file not
    // followed before starts at its last record. Raises AppError.
    static Result follow(PendingStore& store, const QString& path, const QString& password);
    // Queues the test that just ended: with a record file followed, its records beyond the mark
    // first, the test's own record among them once it was stored; else from the test itself.
    // Raises AppError when the test cannot be queued.
    static Result queueTest(PendingStore& store, const TestRecord& test, const QString& password);

private:
    struct Queued {
        int count = 0;
        // The `mainid` and the queue's row of the last record queued.
        QString lastMainId;
        qint64 lastRow = 0;
    };
    // Queues the followed file's records after `lastQueued`.
    static Queued queueFrom(PendingStore& store, const QString& path, qint64 lastQueued,
                            const QString& password);
};
