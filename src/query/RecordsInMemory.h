#pragma once

#include "query/FoundRecords.h"

#include <vector>

// Records found and read whole ahead of their use, so that whoever uses them on the window
// thread (a printout) never waits for the place they came from.
class RecordsInMemory final : public FoundRecords {
public:
    void append(TestRecord record) { records_.push_back(std::move(record)); }

    qint64 count() const override { return static_cast<qint64>(records_.size()); }
    // Raises AppError for a position outside the records.
    TestRecord read(qint64 position) override;

private:
    std::vector<TestRecord> records_;
};
