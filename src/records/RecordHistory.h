#pragma once

#include "platform/Database.h"
#include "records/TestRecord.h"

#include <QString>
#include <optional>
#include <vector>

// A record of a record file as the outputs that follow the file read it back: its rowid, which
// orders and names it, and the record.
struct StoredTest {
    qint64 rowId = 0;
    TestRecord test;
};

// The records of one record file, read back in the order they were stored, so that the outputs
// made after a record (the workbook beside the file, the pending queue) can catch up with the
// file, which is the one that counts. A read-only connection of its own, on the thread that
// makes it: it never takes the writer's place nor disturbs its connection.
class RecordHistory {
public:
    // Raises AppError when the file cannot be opened or has no table `record`.
    RecordHistory(const QString& path, const QString& password);

    // 0 for a file without records.
    qint64 lastRowId();
    // Up to `limit` records stored after the one with `rowId`, oldest first.
    std::vector<StoredTest> after(qint64 rowId, int limit);
    // The record with `rowId`, if the file still has it.
    std::optional<StoredTest> at(qint64 rowId);
    // Up to `limit` records stored before the one with `rowId`, newest first.
    std::vector<StoredTest> before(qint64 rowId, int limit);

private:
    std::vector<StoredTest> read(const QString& sql, qint64 rowId, int limit);

    Database database_;
};
