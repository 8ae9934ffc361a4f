#pragma once

#include "query/RecordSource.h"

#include <QString>
#include <memory>

class Database;

// Test records in a record database file, read through a read-only connection of its own: the
// query never changes the file and never holds a lock between two reads, so the autosave writer
// can keep appending to the very file that is being queried.
class RecordFileSource final : public RecordSource {
public:
    explicit RecordFileSource(QString password);
    ~RecordFileSource() override;

    // Raises the database's errors for a file that is missing, locked, empty, not a database or
    // of another password, NoSuchTable without table `record`, NoSuchField for a table that is
    // not a record table.
    void open(const QString& path) override;
    bool isOpen() const override { return database_ != nullptr; }
    std::unique_ptr<FoundRecords> find(const QueryConditions& conditions) override;

private:
    static void checkRecordTable(Database& database);

    QString password_;
    std::shared_ptr<Database> database_;
};
