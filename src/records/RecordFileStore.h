#pragma once

#include "platform/Database.h"
#include "platform/RecordSet.h"
#include "platform/StationKey.h"
#include "records/RecordStore.h"

#include <memory>
#include <optional>

// Record database files through the database component: the store of the end-of-test worker.
// Every record it stores is sealed with the station key kept at `stationKeyPath`.
class RecordFileStore final : public RecordStore {
public:
    explicit RecordFileStore(QString stationKeyPath = StationKey::defaultPath());

    bool open(const QString& path, const QString& templatePath) override;
    void close() override;
    QString openPath() const override;
    std::optional<QString> lastKey() override;
    SealLink WriteRecord(const TestRecord& test) override;

private:
    static void createFromTemplate(const QString& path, const QString& templatePath);
    static bool isReadOnly(const QString& path);
    RecordSet& table();
    const StationKey& stationKey();
    void rollBack();

    QString stationKeyPath_;
    std::unique_ptr<const StationKey> stationKey_;
    Database database_;
    std::optional<RecordSet> record_;
};
