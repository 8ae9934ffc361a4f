#pragma once

#include "platform/Database.h"
#include "platform/RecordSet.h"
#include "records/RecordStore.h"

#include <optional>

// Record database files through the database component: the store of the end-of-test worker.
class RecordFileStore final : public RecordStore {
public:
    bool open(const QString& path, const QString& templatePath) override;
    void close() override;
    QString openPath() const override;
    std::optional<QString> lastKey() override;
    void WriteRecord(const TestRecord& test) override;

private:
    static void createFromTemplate(const QString& path, const QString& templatePath);
    static bool isReadOnly(const QString& path);
    RecordSet& table();

    Database database_;
    std::optional<RecordSet> record_;
};
