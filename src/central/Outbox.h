#pragma once

#include "central/OutboxBatch.h"
#include "platform/Database.h"

#include <QString>
#include <optional>
#include <vector>

struct TestSnapshot;

// The local store of records still to be sent to the central database: a file beside the other
// data files whose table `record` is the record table of a record file (written by the same
// writer) with two columns more. A row is held while its record is being stored in the record
// file and is sent only once released, so a stop between the two writes is settled at the next
// start from the record file itself. Each thread that uses the outbox opens its own.
class Outbox {
public:
    static constexpr int kHeldColumn = 66;
    static constexpr int kRecordFileColumn = 67;

    // Opens the outbox at `path`; a missing one starts as a copy of the record template
    // `templatePath` with the two columns added. Raises AppError.
    Outbox(const QString& path, const QString& templatePath, const QString& password);

    // Writes the test as the record file will have it, held, naming the record file; the row is
    // on disk when this returns. Raises AppError.
    qint64 hold(const TestSnapshot& test, const QString& recordFile);
    // The record is in its record file: the row may be sent.
    void release(qint64 id);
    // The record could not be stored: neither may its copy be sent.
    void drop(qint64 id);
    // Settles the rows a stop left held: released when the record file's last record is theirs,
    // dropped otherwise. Runs before anything else stores records.
    void recover();

    // Released rows not yet removed.
    qint64 waiting();
    // Up to `limit` released rows, oldest first.
    OutboxBatch nextBatch(int limit);
    // Removes the rows the server has committed, all in one commit.
    void remove(const std::vector<qint64>& ids);

private:
    static void create(const QString& path, const QString& templatePath, const QString& password);
    static void addOutboxColumns(Database& database);
    std::optional<bool> lastRecordIs(const QString& recordFile, const QString& mainId) const;
    void execute(const QString& sql, const QVariantList& values = {});

    QString password_;
    Database database_;
};
