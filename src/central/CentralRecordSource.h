#pragma once

#include "central/CentralSettings.h"
#include "query/RecordSource.h"

#include <atomic>
#include <memory>

class PgConnection;

// Test records of the central database for the query window. The location it opens is a station
// name, or empty for every station; the same conditions then apply as on a record file. Only
// reads: a role that may only select is enough. Opening and finding wait for the server, so the
// query window runs them off the window thread; each lookup's records get a connection of their
// own, which nothing else uses, and read their records on whichever thread reads them.
class CentralRecordSource final : public RecordSource {
public:
    explicit CentralRecordSource(CentralSettings settings);
    ~CentralRecordSource() override;

    // Raises PgError when the server cannot be reached or has no schema of this program.
    void open(const QString& station) override;
    bool isOpen() const override { return open_; }
    std::unique_ptr<FoundRecords> find(const QueryConditions& conditions) override;
    bool waitsForNetwork() const override { return true; }

private:
    CentralSettings settings_;
    QString station_;
    // The connection the open made, kept for the first lookup after it.
    std::unique_ptr<PgConnection> opened_;
    // Asked on the window thread while a lookup may be running.
    std::atomic<bool> open_ = false;
};
