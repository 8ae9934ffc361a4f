/*
 * Keeps the pending-send queue in an SQLite table read through a record set, together with
 * in-memory sets that say which rows an upload holds, which are set aside, and which uploads have
 * an unknown outcome. open clears that state and rebuilds the holds from the upload journal, so
 * rows named by an earlier run's uploads stay held. Writes that must land together run inside
 * BEGIN IMMEDIATE and are rolled back on AppError. An upload goes from noteUpload, through
 * takeUnsettled and keepUnsettled when its outcome is unknown, to remove or abandon, and both of
 * those drop it with forgetUpload.
 */
#include "transfer/PendingStore.h"

#include "common/AppError.h"
#include "platform/SqliteStatement.h"
#include "records/RecordColumns.h"
#include "records/RecordDigest.h"
#include "records/RecordHistory.h"
#include "records/RecordWriter.h"
#include "transfer/RemoteName.h"
#include "transfer/TransferText.h"

#include <QRandomGenerator>

namespace {
const QString kTable = QStringLiteral("record");
const QString kMarkTable = QStringLiteral("queuemark");
const QString kAheadTable = QStringLiteral("queuedahead");
} // namespace

// Every set is cleared before the database opens, so a failed open keeps no holds from the
// previous file. columns_ is dropped before pending_ and built after it, because it is made from
// that record set.
void PendingStore::open(const QString& path, const QString& password) {
    columns_.reset();
    pending_.reset();
    held_.clear();
    setAside_.clear();
    unsettled_.clear();
    settling_.clear();
    database_.open(path, password);
    pending_.emplace(database_, kTable);
    columns_.emplace(*pending_, RecordColumns::Table::Pending);
    uploads_.clear();
    // Each journal entry becomes an unsettled upload whose rows are held, so nextBatch passes over
    // them until the upload is removed or abandoned.
    for (const UploadJournal::Entry& entry : UploadJournal(database_).entries()) {
        uploads_.insert(entry.temporaryName, entry.rowIds);
        unsettled_.insert(entry.temporaryName);
        for (const qint64 rowId : entry.rowIds) {
            held_.insert(rowId);
        }
    }
}

// Every path that touches the database calls this first, so a store that was never opened raises
// FileNotFound.
RecordSet& PendingStore::table() {
    if (!pending_) {
        throw AppError(ErrorNumber::FileNotFound,
                       QStringLiteral("待发送数据库 sendtmp.mdb 没有打开"));
    }
    return *pending_;
}

qint64 PendingStore::WritePending(const TestRecord& test) {
    RecordSet& pending = table();
    RecordWriter::WritePending(pending, test);
    return pending.rowid();
}

qint64 PendingStore::queueAhead(const TestRecord& test) {
    RecordSet& pending = table();
    // The table is created outside the transaction when first used. The row and its digest then
    // commit together or not at all.
    execute("CREATE TABLE IF NOT EXISTS queuedahead (digest TEXT NOT NULL)");
    execute("BEGIN IMMEDIATE");
    try {
        RecordWriter::WritePending(pending, test);
        execute(QStringLiteral("INSERT INTO queuedahead (digest) VALUES (?)"),
                {RecordDigest::ofRow(pending, pending.fieldCount())});
        execute("COMMIT");
    } catch (const AppError&) {
        rollBackQuietly();
        throw;
    }
    return pending.rowid();
}

// One mark is taken for each record it stands for: the same test queued ahead twice is skipped
// twice, never more.
bool PendingStore::takeQueuedAhead(const QString& digest) {
    // The subquery picks a single matching mark, so each call removes one at most. step is true
    // only when RETURNING gives back a row, which means a mark was taken.
    SqliteStatement take = database_.statement(
        QStringLiteral("DELETE FROM queuedahead WHERE rowid = (SELECT rowid FROM "
                       "queuedahead WHERE digest = ? LIMIT 1) RETURNING rowid"),
        ErrorNumber::DatabaseWrite);
    take.bind(1, digest);
    return take.step();
}

// Stays put when the record set already stands on the row, and otherwise walks from the first row.
// It gives false when the table is empty or no row has that id, and the set is then left at EOF.
bool PendingStore::moveTo(qint64 rowId) {
    RecordSet& pending = table();
    if (!pending.isEOF() && !pending.isBOF() && pending.rowid() == rowId) {
        return true;
    }
    if (isEmpty()) {
        return false;
    }
    for (pending.MoveFirst(); !pending.isEOF(); pending.MoveNext()) {
        if (pending.rowid() == rowId) {
            return true;
        }
    }
    return false;
}

PendingBatch PendingStore::queuedTest(qint64 rowId) {
    if (!moveTo(rowId)) {
        throw AppError(ErrorNumber::NoCurrentRecord, QStringLiteral("待发送记录已不在队列中"));
    }
    const TestRecord record = currentRow();
    PendingBatch batch;
    batch.text = TransferText::render({record});
    batch.remoteName = RemoteName::forRecord(record);
    batch.rowIds = {rowId};
    // The row is held only after rendering and naming succeed, so a failure leaves it free.
    held_.insert(rowId);
    return batch;
}

// Rows are taken in record-set order. Held rows are skipped without a count, and set-aside rows
// are counted. Each record is first rendered on its own, so a text that fails encoding puts only
// that record's mainId into unsendable, while other errors propagate.
PendingBatch PendingStore::nextBatch() {
    PendingBatch batch;
    if (isEmpty()) {
        return batch;
    }
    RecordSet& pending = table();
    QList<TestRecord> records;
    for (pending.MoveFirst(); !pending.isEOF(); pending.MoveNext()) {
        if (held_.contains(pending.rowid())) {
            continue;
        }
        if (setAside_.contains(pending.rowid())) {
            batch.setAside += 1;
            continue;
        }
        // The size is checked before a row is read, so more is set only when a free row is
        // actually found past kBatchSize. With 25 free rows, 20 are taken and the 21st sets more.
        if (records.size() == kBatchSize) {
            batch.more = true;
            break;
        }
        TestRecord record = currentRow();
        try {
            TransferText::render({record});
        } catch (const AppError& error) {
            if (error.number() != ErrorNumber::EncodingFailed) {
                throw;
            }
            // An unsendable row is neither taken nor held, so the next batch tries it again.
            batch.unsendable.append(record.mainId);
            continue;
        }
        batch.rowIds.append(pending.rowid());
        records.append(std::move(record));
    }
    // When every row was held, set aside or unsendable, the batch has no text, no name and no
    // holds.
    if (records.isEmpty()) {
        return batch;
    }
    batch.text = TransferText::render(records);
    batch.remoteName = RemoteName::forRecord(records.first());
    // The holds come only after the whole batch renders, so a failing render leaves nothing held.
    for (const qint64 rowId : batch.rowIds) {
        held_.insert(rowId);
    }
    return batch;
}

TestRecord PendingStore::currentRow() {
    const RecordSet& pending = table();
    return columns_->read(pending);
}

bool PendingStore::isEmpty() {
    table();
    // Queries the table itself rather than the record set, so held and set-aside rows also count.
    SqliteStatement any = database_.statement(QStringLiteral("SELECT 1 FROM record LIMIT 1"),
                                              ErrorNumber::DatabaseQuery);
    return !any.step();
}

void PendingStore::noteUpload(PendingBatch& batch, const FtpServer& server) {
    table();
    // The temporary name takes a random 32-bit value. uploads_ and batch.temporaryName change only
    // after the journal note is written, so a failed note leaves no trace in memory.
    const QString temporaryName =
        RemoteName::temporary(batch.remoteName, QRandomGenerator::global()->generate());
    UploadJournal(database_).note(
        {temporaryName, batch.remoteName, batch.rowIds, false, UploadJournal::serverOf(server)});
    uploads_.insert(temporaryName, batch.rowIds);
    batch.temporaryName = temporaryName;
}

QList<UploadJournal::Entry> PendingStore::takeUnsettled() {
    QList<UploadJournal::Entry> taken;
    if (unsettled_.isEmpty()) {
        return taken;
    }
    table();
    // The journal is read again, and only names still in unsettled_ are given out, each moved to
    // settling_. A second call therefore gives none of them out again until keepUnsettled returns
    // them.
    for (const UploadJournal::Entry& entry : UploadJournal(database_).entries()) {
        if (unsettled_.remove(entry.temporaryName)) {
            settling_.insert(entry.temporaryName);
            taken.append(entry);
        }
    }
    return taken;
}

void PendingStore::keepUnsettled(const QString& temporaryName) {
    settling_.remove(temporaryName);
    // A name whose upload has already been forgotten through abandon or remove is not brought
    // back.
    if (uploads_.contains(temporaryName)) {
        unsettled_.insert(temporaryName);
    }
}

void PendingStore::release(const QList<qint64>& rowIds) {
    for (const qint64 rowId : rowIds) {
        held_.remove(rowId);
    }
}

// A note left behind by a failed write is harmless: its rename was never allowed, so the next run
// settles it by letting go of its rows, and rows that a later note also names stay held by that.
void PendingStore::abandon(const QList<qint64>& rowIds, const QString& temporaryName) {
    // The upload is forgotten first so that heldByAnUpload no longer counts it. A row that another
    // noted upload also names stays held: if row 7 is in uploads A and B, abandoning A keeps row 7
    // held for B.
    forgetUpload(temporaryName);
    try {
        table();
        UploadJournal(database_).forget(temporaryName);
    } catch (const AppError&) {
        // Kept on disk for the next run, as said above.
    }
    for (const qint64 rowId : rowIds) {
        if (!heldByAnUpload(rowId)) {
            held_.remove(rowId);
        }
    }
}

void PendingStore::forgetUpload(const QString& temporaryName) {
    uploads_.remove(temporaryName);
    unsettled_.remove(temporaryName);
    settling_.remove(temporaryName);
}

bool PendingStore::heldByAnUpload(qint64 rowId) const {
    // A linear search over every noted upload and its rows.
    for (const QList<qint64>& rowIds : uploads_) {
        if (rowIds.contains(rowId)) {
            return true;
        }
    }
    return false;
}

// One transaction: the batch leaves whole or not at all, together with the note of its upload,
// and one sync to disk covers it.
void PendingStore::remove(const QList<qint64>& rowIds, const QString& temporaryName) {
    table();
    execute("BEGIN IMMEDIATE");
    try {
        UploadJournal(database_).forget(temporaryName);
        SqliteStatement deleteRow = database_.statement(
            QStringLiteral("DELETE FROM record WHERE rowid = ?"), ErrorNumber::DatabaseWrite);
        // A rowid that is already gone deletes nothing and raises nothing. The statement is reset
        // so it can be bound again for the next id.
        for (const qint64 rowId : rowIds) {
            deleteRow.bind(1, rowId);
            deleteRow.step();
            deleteRow.reset();
        }
        execute("COMMIT");
    } catch (const AppError&) {
        rollBackQuietly();
        throw;
    }
    // The in-memory state changes only after COMMIT, so a failed removal keeps the upload and its
    // holds.
    forgetUpload(temporaryName);
    release(rowIds);
}

bool PendingStore::hasMarkTable() {
    return hasTable(kMarkTable);
}

bool PendingStore::hasTable(const QString& name) {
    table();
    SqliteStatement found =
        database_.statement(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND "
                                           "name = ?"),
                            ErrorNumber::DatabaseQuery);
    found.bind(1, name);
    return found.step();
}

// Made when first needed, so that a queue whose file cannot be written still opens and sends.
void PendingStore::createMarkTable() {
    // The check means no write statement runs when the table already exists.
    if (!hasMarkTable()) {
        execute("CREATE TABLE IF NOT EXISTS queuemark (recordfile TEXT PRIMARY KEY, "
                "lastrowid INTEGER NOT NULL)");
    }
}

PendingStore::FollowedFile PendingStore::follow(const QString& path, qint64 lastRowId) {
    createMarkTable();
    execute("BEGIN IMMEDIATE");
    try {
        // Marks for any other file are deleted. INSERT OR IGNORE keeps an existing mark for this
        // path, so only a new file starts at lastRowId. With mark (a, 40), follow(a, 55) keeps 40,
        // and follow(b, 55) leaves only (b, 55).
        execute(QStringLiteral("DELETE FROM queuemark WHERE recordfile <> ?"), {path});
        execute(QStringLiteral("INSERT OR IGNORE INTO queuemark (recordfile, lastrowid) "
                               "VALUES (?, ?)"),
                {path, lastRowId});
        execute("COMMIT");
    } catch (const AppError&) {
        rollBackQuietly();
        throw;
    }
    return followed().value();
}

void PendingStore::unfollow() {
    if (hasMarkTable()) {
        // Deletes the rows and keeps the table, so hasMarkTable stays true.
        execute("DELETE FROM queuemark");
    }
}

std::optional<PendingStore::FollowedFile> PendingStore::followed() {
    if (!hasMarkTable()) {
        return std::nullopt;
    }
    SqliteStatement mark =
        database_.statement(QStringLiteral("SELECT recordfile, lastrowid FROM queuemark LIMIT 1"),
                            ErrorNumber::DatabaseQuery);
    // follow leaves at most one mark, so the first row is the mark.
    if (!mark.step()) {
        return std::nullopt;
    }
    return FollowedFile{mark.column(0).toString(), mark.columnInt64(1)};
}

// Empty input returns before any transaction, and the mark stays where it was. The queuedahead
// table is looked up once, before the loop.
QList<qint64> PendingStore::queueStored(const std::vector<StoredTest>& records) {
    RecordSet& pending = table();
    QList<qint64> rowIds;
    if (records.empty()) {
        return rowIds;
    }
    const bool anyQueuedAhead = hasTable(kAheadTable);
    execute("BEGIN IMMEDIATE");
    try {
        for (const StoredTest& record : records) {
            RecordWriter::WritePending(pending, record.test);
            // Each row is written first and its digest checked after. When a mark is taken, Delete
            // is called and 0 stands in that record's place.
            if (anyQueuedAhead &&
                takeQueuedAhead(RecordDigest::ofRow(pending, pending.fieldCount()))) {
                pending.Delete();
                rowIds.append(0);
            } else {
                rowIds.append(pending.rowid());
            }
        }
        // The mark moves to the last record even when that record was passed over. Records 41, 42
        // and 43, with 42 queued ahead, give [r1, 0, r3], and lastrowid becomes 43.
        execute(QStringLiteral("UPDATE queuemark SET lastrowid = ?"), {records.back().rowId});
        execute("COMMIT");
    } catch (const AppError&) {
        rollBackQuietly();
        throw;
    }
    return rowIds;
}

// The failure being reported is the one that counts; SQLite may have rolled back already.
void PendingStore::rollBackQuietly() {
    try {
        execute("ROLLBACK");
    } catch (const AppError&) {
        return;
    }
}

// Every statement here, BEGIN and COMMIT included, raises DatabaseWrite. The result of step is not
// used.
void PendingStore::execute(const char* sql) {
    SqliteStatement statement = database_.statement(QLatin1String(sql), ErrorNumber::DatabaseWrite);
    statement.step();
}

void PendingStore::execute(const QString& sql, const QVariantList& values) {
    SqliteStatement statement = database_.statement(sql, ErrorNumber::DatabaseWrite);
    statement.bindAll(values);
    statement.step();
}
