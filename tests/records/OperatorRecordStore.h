#pragma once

#include "records/RecordFileStore.h"

// The real record store with the rights of an operator: every call runs without the
// capabilities that let root write anywhere. Capabilities belong to a thread, and the store is
// used on the worker's, so the test cannot take them away around its own calls.
class OperatorRecordStore final : public RecordStore {
public:
    bool open(const QString& path, const QString& templatePath) override;
    void close() override;
    QString openPath() const override;
    std::optional<QString> lastKey() override;
    SealLink WriteRecord(const TestRecord& test) override;

private:
    RecordFileStore real_;
};
