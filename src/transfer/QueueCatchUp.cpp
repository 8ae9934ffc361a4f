/*
 * Brings the queue up to date with the followed record file, and queues a finished test without
 * queuing it twice. follow sets the mark and then queues everything after it. queueTest catches up
 * first and reuses the last row queued when that row is the test's own. queueFrom reads the file
 * in chunks of kChunk, and each chunk is queued with its mark move in one transaction by
 * queueStored.
 */
#include "transfer/QueueCatchUp.h"

#include "common/AppError.h"
#include "records/RecordHistory.h"
#include "records/TestRecord.h"
#include "transfer/PendingStore.h"

QueueCatchUp::Result QueueCatchUp::follow(PendingStore& store, const QString& path,
                                          const QString& password) {
    RecordHistory history(path, password);
    const PendingStore::FollowedFile mark = store.follow(path, history.lastRowId());
    Result result;
    result.older = queueFrom(store, path, mark.lastQueued, password).count;
    return result;
}

QueueCatchUp::Result QueueCatchUp::queueTest(PendingStore& store, const TestRecord& test,
                                             const QString& password) {
    Result result;
    const std::optional<PendingStore::FollowedFile> mark = store.followed();
    if (mark) {
        Queued queued;
        // A failed catch-up is reported but still queues the test. queued then stays
        // default-built, so its count is 0.
        try {
            queued = queueFrom(store, mark->path, mark->lastQueued, password);
        } catch (const AppError& error) {
            result.failure = error.description();
        }
        result.older = queued.count;
        // The test counts as caught up only when the newest queued record has its mainId. If three
        // records are queued and the last matches the test, older is 2 and testRow is that last
        // row.
        if (queued.count > 0 && queued.lastMainId == test.mainId) {
            result.older -= 1;
            result.testRow = queued.lastRow;
            return result;
        }
    }
    // Queued from the test itself while the followed file could not be read: the file's record
    // of it is then passed over when the file is caught up with.
    result.testRow =
        mark && !result.failure.isEmpty() ? store.queueAhead(test) : store.WritePending(test);
    return result;
}

QueueCatchUp::Queued QueueCatchUp::queueFrom(PendingStore& store, const QString& path,
                                             qint64 lastQueued, const QString& password) {
    RecordHistory history(path, password);
    Queued queued;
    // after moves to each chunk's last rowid, including records passed over with 0, so no record
    // is read twice. The loop ends on the first empty chunk.
    for (qint64 after = lastQueued;;) {
        const std::vector<StoredTest> records = history.after(after, kChunk);
        if (records.empty()) {
            return queued;
        }
        const QList<qint64> rows = store.queueStored(records);
        for (size_t i = 0; i < records.size(); ++i) {
            if (rows[static_cast<qsizetype>(i)] != 0) {
                queued.count += 1;
                queued.lastMainId = records[i].test.mainId;
                queued.lastRow = rows[static_cast<qsizetype>(i)];
            }
        }
        after = records.back().rowId;
    }
}
