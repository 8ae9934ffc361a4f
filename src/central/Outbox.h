#pragma once

#include "central/OutboxBatch.h"
#include "platform/Database.h"
#include "records/SealLink.h"

#include <QString>
#include <optional>
#include <vector>

struct TestRecord;

// The local store of records still to be sent to the central database: a file beside the other
// data files whose table `record` is the record table of a record file (written by the same
// writer) with columns of its own after it. A row is held while its record is being stored in the
// record file and is sent only once released, so a stop between the two writes is settled at the
// next start from the record file itself. A row is stamped, when it is stored, with the record's
// digest and the station it belongs to. A row the server refuses is set aside: it stays, and is
// sent no more. Each thread that uses the outbox opens its own.
class Outbox {
public:
    static constexpr int kHeldColumn = 66;
    static constexpr int kRecordFileColumn = 67;
    static constexpr int kDigestColumn = 68;
    static constexpr int kStationColumn = 69;
    // The record's seal (SealLink): empty in rows of an older program and of records stored
    // unsealed.
    static constexpr int kSealChainColumn = 70;

    // Opens the outbox at `path`; a missing one starts as a copy of the record template
    // `templatePath` with the outbox's columns added, and an older one gains those it lacks.
    // Raises AppError.
    Outbox(const QString& path, const QString& templatePath, const QString& password);

    // Writes the test as the record file will have it, held, naming the record file and the
    // station; the row is on disk when this returns. Raises AppError.
    qint64 hold(const TestRecord& test, const QString& recordFile, const QString& station);
    // The record is in its record file, sealed as `seal` says: the row may be sent, with it.
    void release(qint64 id, const std::optional<SealLink>& seal = std::nullopt);
    // The record could not be stored: neither may its copy be sent.
    void drop(qint64 id);
    // Settles the rows a stop left held: released when their record is in the record file,
    // dropped when it is not. Gives the rows whose record file cannot be read now; they stay
    // held for a later start. Runs before anything else stores records.
    int recover();

    // Released rows not yet removed nor set aside.
    qint64 waiting();
    qint64 setAside();
    // Up to `limit` released rows, oldest first.
    OutboxBatch nextBatch(int limit);
    // Removes the rows the server has committed, all in one commit.
    void remove(const std::vector<qint64>& ids);
    // The server will not take this row: it stays in the outbox and is sent no more.
    void setAside(qint64 id);

private:
    enum Held { Released = 0, HeldBack = 1, SetAside = 2 };

    static void create(const QString& path, const QString& templatePath, const QString& password);
    static void addOutboxColumns(Database& database);
    static std::optional<SealLink> sealOf(const QVector<QVariant>& values);
    std::optional<bool> isStored(const QString& recordFile, const QString& mainId,
                                 const QString& digest) const;
    qint64 count(Held held);
    void execute(const QString& sql, const QVariantList& values = {});

    QString password_;
    Database database_;
};
