#pragma once

#include "central/OutboxBatch.h"
#include "platform/Database.h"
#include "records/SealLink.h"

#include <QString>
#include <functional>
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
//
// Beside the table, `outboxmark` names, for each record file the outbox follows, the rowid and
// digest of the last record of that file known to be in the outbox or sent. The mark moves in
// the same commit as the copies it covers, so that a copy the sender has already taken away is
// never queued again; the records of the file beyond the mark that the outbox does not hold are
// the ones whose copy could not be written, and are caught up from the file.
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
    // Records of the same file stored since the mark whose copy is missing are queued with it,
    // and the mark moves to the record.
    void release(qint64 id, const std::optional<SealLink>& seal = std::nullopt);
    // The record could not be stored: neither may its copy be sent.
    void drop(qint64 id);
    // Settles the rows a stop left held: released when their record is in the record file,
    // dropped when it is not. Gives the rows whose record file cannot be read now; they stay
    // held for a later start. Runs before anything else stores records.
    int recover();

    // What a catch-up did: the copies it queued, and whether the file's mark no longer named a
    // record of the file (a file replaced, or its rows deleted), so that it started again at the
    // file's last record.
    struct CaughtUp {
        int queued = 0;
        bool restarted = false;
    };
    // Brings the outbox up to `recordFile`: each record stored beyond the file's mark that the
    // outbox does not hold is queued once, stamped with `station`. A file not followed yet starts
    // at its last record: what it held before belongs to no outbox. Raises AppError.
    CaughtUp catchUp(const QString& recordFile, const QString& station);
    // Sending was switched off: each record file followed is caught up with a last time (stamped
    // with `station`) and followed no more, so that switching sending on again sends nothing
    // stored meanwhile. A file that cannot be read now is let go all the same. Raises AppError.
    void forgetRecordFiles(const QString& station);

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
    // A record of a record file as the mark names it.
    struct Mark {
        qint64 rowId = 0;
        QString digest;
    };
    // The held row's record file, and the record's place in it.
    struct HeldCopy {
        QString recordFile;
        QString mainId;
        QString digest;
        QString station;
    };

    static void create(const QString& path, const QString& templatePath, const QString& password);
    static void addOutboxColumns(Database& database);
    static std::optional<SealLink> sealOf(const QVector<QVariant>& values);
    static void createMarks(Database& database);
    // The rowid of the copy's record in its file, 0 when the file does not hold it; nothing when
    // the file cannot be read now.
    std::optional<qint64> storedRowId(const HeldCopy& copy) const;
    // The rows that meet `condition`, by rowid, oldest first.
    std::vector<std::pair<qint64, HeldCopy>> copiesWhere(const QString& condition,
                                                         const QVariant& value);
    void releaseStored(qint64 id, const HeldCopy& copy, qint64 rowId, std::optional<SealLink> seal);
    void releaseSealed(qint64 id, const std::optional<SealLink>& seal);
    static QVariantList sealValues(const std::optional<SealLink>& seal);
    std::optional<Mark> markOf(const QString& recordFile);
    void setMark(const QString& recordFile, const Mark& mark);
    static bool stillNames(Database& file, const Mark& mark);
    static std::optional<QString> digestAt(Database& file, qint64 rowId);
    static Mark lastRecord(Database& file);
    // Queues the file's records after `after` and before `before` whose copy the outbox lacks;
    // gives the last record read and how many were queued. Inside the caller's transaction.
    std::pair<std::optional<Mark>, int> queueMissing(Database& file, const QString& recordFile,
                                                     const QString& station, qint64 after,
                                                     qint64 before, int limit);
    bool holdsCopy(const QString& recordFile, const QString& digest);
    // Runs `work` in one write transaction of the outbox, rolled back when it raises.
    void inTransaction(const std::function<void()>& work);
    qint64 count(Held held);
    void execute(const QString& sql, const QVariantList& values = {});

    QString password_;
    Database database_;
};
