#include "transfer/QueueCatchUp.h"

#include "common/AppError.h"
#include "records/RecordHistory.h"
#include "records/RecordWriter.h"
#include "transfer/PendingStore.h"

QueueCatchUp::Result QueueCatchUp::follow(PendingStore& store, const QString& path,
                                          const QString& password) {
    RecordHistory history(path, password);
    const PendingStore::FollowedFile mark = store.follow(path, history.lastRowId());
    Result result;
    result.older = queueFrom(store, path, mark.lastQueued, password).count;
    return result;
}

QueueCatchUp::Result QueueCatchUp::queueTest(PendingStore& store, const TestSnapshot& test,
                                             const QString& password) {
    Result result;
    const std::optional<PendingStore::FollowedFile> mark = store.followed();
    if (mark) {
        Queued queued;
        try {
            queued = queueFrom(store, mark->path, mark->lastQueued, password);
        } catch (const AppError& error) {
            result.failure = error.description();
        }
        result.older = queued.count;
        if (queued.count > 0 && queued.lastMainId == RecordWriter::mainId(test)) {
            result.older -= 1;
            result.testRow = queued.lastRow;
            return result;
        }
    }
    result.testRow = store.WritePending(test);
    return result;
}

QueueCatchUp::Queued QueueCatchUp::queueFrom(PendingStore& store, const QString& path,
                                             qint64 lastQueued, const QString& password) {
    RecordHistory history(path, password);
    Queued queued;
    for (qint64 after = lastQueued;;) {
        const std::vector<StoredTest> records = history.after(after, kChunk);
        if (records.empty()) {
            return queued;
        }
        const QList<qint64> rows = store.queueStored(records);
        queued.count += static_cast<int>(records.size());
        queued.lastMainId = records.back().mainId;
        queued.lastRow = rows.back();
        after = records.back().rowId;
    }
}
