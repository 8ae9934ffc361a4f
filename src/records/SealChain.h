#pragma once

#include "records/SealHead.h"
#include "records/SealLink.h"

#include <optional>

class Database;
class CanonicalRow;

// The seal chain of a record file, kept in two side tables so that table `record` keeps its 66
// columns for every other tool:
//   record_seal       one row per sealed record, in the order they were sealed: seq (1, 2, ...),
//                     record_row (the record's row id), mainid (as sealed, to name a record that
//                     was removed) and seal (RecordSeal, 32 bytes)
//   record_seal_head  one row: SealHead, with the station's signature, and the name of the
//                     chain (SealLink::chain) outside what is signed
// The record writer seals each record inside the transaction that stores it.
class SealChain {
public:
    static constexpr const char* SealTable = "record_seal";
    static constexpr const char* HeadTable = "record_seal_head";
    // `record` has 66 columns; with its row id in front, a row read for sealing has 67.
    static constexpr int kFirstColumn = 1;

    // Adds the side tables to a file that lacks them, in a transaction of its own.
    static void ensureTables(Database& database);
    static bool hasTables(Database& database);

    // Seals the record just stored at `rowid` and signs the new head with `key`. Runs inside the
    // caller's write transaction, so the record and its seal are stored together or not at all,
    // and what it gives back is what was stored. Raises AppError.
    static SealLink append(Database& database, qint64 rowid, const StationKey& key);

    // The seal of the record at `rowid` as the file holds it now, for a copy of the record that
    // missed the link its store gave back (a stop before the copy was settled, a copy that could
    // not be written): its head is the file's newest, which signs it as well. Nothing when that
    // record was never sealed. Raises AppError.
    static std::optional<SealLink> linkOf(Database& database, qint64 rowid);

    // Nothing while the file holds no sealed record. Raises AppError for a head that is not
    // one (a blob of the wrong size).
    static std::optional<SealHead> readHead(Database& database);

    // The canonical columns of the record at `rowid`; false when there is none.
    static bool readRecord(Database& database, qint64 rowid, CanonicalRow& columns,
                           QString* mainid = nullptr);

private:
    static void writeHead(Database& database, const SealHead& head, const QString& chain);
    static QString chainOf(Database& database);
    static QString namedChain(Database& database);
    static QString newChainName();
    static void addChainColumn(Database& database);
    static qint64 countBefore(Database& database, qint64 rowid);
};
