#pragma once

#include "records/RecordFileStore.h"
#include "support/Gate.h"

// The real record store, except that every record write first waits at a gate until the test
// opens it: the storage under the end-of-test worker, held. Openings of files wait at a gate of
// their own when the test asks for it (a share slow to answer).
class HeldRecordStore final : public RecordStore {
public:
    bool open(const QString& path, const QString& templatePath) override;
    void close() override;
    QString openPath() const override;
    std::optional<QString> lastKey() override;
    SealLink WriteRecord(const TestRecord& test) override;

    Gate gate;
    bool holdOpenings = false;
    Gate openings;

private:
    RecordFileStore real_;
};
