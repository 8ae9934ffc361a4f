#pragma once

#include "query/FoundRecords.h"

#include <QList>

// Found records held in memory, one of which may be made unreadable.
class MemoryRecords final : public FoundRecords {
public:
    explicit MemoryRecords(QList<TestRecord> records) : records_(std::move(records)) {}

    qint64 count() const override { return records_.size(); }
    TestRecord read(qint64 position) override;

    qint64 unreadable = -1;

private:
    QList<TestRecord> records_;
};
