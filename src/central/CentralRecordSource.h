#pragma once

#include "central/CentralSettings.h"
#include "query/RecordSource.h"

#include <memory>

class PgConnection;

// Test records of the central database for the query window. The location it opens is a station
// name, or empty for every station; the same conditions then apply as on a record file. Only
// reads: a role that may only select is enough.
class CentralRecordSource final : public RecordSource {
public:
    explicit CentralRecordSource(CentralSettings settings);
    ~CentralRecordSource() override;

    // Raises PgError when the server cannot be reached or has no schema of this program.
    void open(const QString& station) override;
    bool isOpen() const override { return connection_ != nullptr; }
    std::unique_ptr<FoundRecords> find(const QueryConditions& conditions) override;

private:
    CentralSettings settings_;
    QString station_;
    std::shared_ptr<PgConnection> connection_;
};
