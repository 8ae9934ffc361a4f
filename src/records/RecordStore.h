#pragma once

#include "records/SealLink.h"

#include <QString>
#include <optional>

struct TestRecord;

// The record databases as the end-of-test worker reaches them: one file open at a time, used
// only on the worker's thread. A test puts a fake of its own in its place to hold the worker.
class RecordStore {
public:
    virtual ~RecordStore() = default;

    // Opens the record database at `path`; a new one starts as a copy of `templatePath`. A file
    // open on another path is closed first. False, with nothing open, for a file this program
    // may not write. Raises AppError.
    [[nodiscard]] virtual bool open(const QString& path, const QString& templatePath) = 0;
    virtual void close() = 0;
    // Empty while no file is open.
    virtual QString openPath() const = 0;

    // The `mainid` of the open table's last row; nothing for an empty table. Raises AppError.
    virtual std::optional<QString> lastKey() = 0;
    // `WriteRecord` into the open file; the row is on disk when this returns, with the seal
    // given back. Raises AppError.
    virtual SealLink WriteRecord(const TestRecord& test) = 0;
};
