#include "central/Outbox.h"

#include "common/AppError.h"
#include "platform/RecordSet.h"
#include "platform/SqliteStatement.h"
#include "platform/TableColumns.h"
#include "records/RecordDigest.h"
#include "records/RecordWriter.h"
#include "records/SealChain.h"
#include "records/TestRecord.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <array>
#include <limits>

namespace {
const QString kTable = QStringLiteral("record");
constexpr int kRecordColumns = Outbox::kHeldColumn;
// Records caught up in one commit, so that the sender is never kept waiting long.
constexpr int kCatchUpChunk = 500;

struct OutboxColumn {
    const char* name;
    const char* declaration;
};
// In their order after the record's columns; an outbox made by an older program lacks the last.
const OutboxColumn kOutboxColumns[] = {
    {"outbox_held", "INTEGER DEFAULT 1"},
    {"outbox_recordfile", "TEXT DEFAULT ''"},
    {"outbox_digest", "TEXT DEFAULT ''"},
    {"outbox_station", "TEXT DEFAULT ''"},
    {"outbox_seal_chain", "TEXT"},
    {"outbox_seal_seq", "INTEGER"},
    {"outbox_seal_row", "INTEGER"},
    {"outbox_seal_previous", "BLOB"},
    {"outbox_seal", "BLOB"},
    {"outbox_seal_key", "BLOB"},
    {"outbox_seal_first_row", "INTEGER"},
    {"outbox_seal_older_rows", "INTEGER"},
    {"outbox_seal_signature", "BLOB"},
};
// The seal's columns from kSealChainColumn on, in the order above.
enum SealColumn { Chain, Seq, Row, Previous, Seal, Key, FirstRow, OlderRows, Signature };
constexpr int kSealColumns = Signature + 1;

template <std::size_t N> QByteArray blob(const std::array<unsigned char, N>& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(N));
}

template <std::size_t N> bool copyBlob(const QVariant& value, std::array<unsigned char, N>& into) {
    const QByteArray bytes = value.toByteArray();
    if (bytes.size() != qsizetype(N)) {
        return false;
    }
    std::copy(bytes.begin(), bytes.end(), into.begin());
    return true;
}

// A record's seal as its file holds it now; a damaged seal is left out, so the copy still goes
// and the server shows the gap, which tester-verify names in the file.
std::optional<SealLink> sealInFile(Database& file, qint64 rowId) {
    try {
        return SealChain::linkOf(file, rowId);
    } catch (const AppError&) {
        return std::nullopt;
    }
}

// A file's record at the row `statement` stands on, its columns from `first`: the 66 the record
// table has, whatever the file adds after them.
QVector<QVariant> recordValues(const TableColumns& columns, SqliteStatement& statement, int first) {
    QVector<QVariant> values = columns.readRow(statement, first);
    values.resize(kRecordColumns);
    return values;
}

bool hasColumn(const TableColumns& columns, const QString& name) {
    for (int i = 0; i < columns.count(); ++i) {
        if (columns.name(i).compare(name, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}
} // namespace

Outbox::Outbox(const QString& path, const QString& templatePath, const QString& password)
    : password_(password) {
    if (!QFileInfo::exists(path)) {
        create(path, templatePath, password);
    }
    database_.open(path, password);
    addOutboxColumns(database_);
    createMarks(database_);
}

// Made under a name of its own and renamed, so that a stop halfway never leaves an outbox without
// its columns; when the other thread that opens the outbox made it first, that one is kept.
void Outbox::create(const QString& path, const QString& templatePath, const QString& password) {
    const QString partial =
        path + QStringLiteral(".%1.new").arg(QRandomGenerator::global()->generate());
    if (!QFile::copy(templatePath, partial)) {
        throw AppError(ErrorNumber::FileAccess,
                       QStringLiteral("不能从“%1”建立发件箱“%2”。").arg(templatePath, path));
    }
    QFile::setPermissions(partial, QFile::ReadOwner | QFile::WriteOwner);
    try {
        Database database;
        database.open(partial, password);
        if (database.columns(kTable).count() != kRecordColumns) {
            throw AppError(ErrorNumber::NoSuchField,
                           QStringLiteral("记录模板的记录表不是 %1 列。").arg(kRecordColumns));
        }
        addOutboxColumns(database);
        createMarks(database);
    } catch (...) {
        QFile::remove(partial);
        throw;
    }
    if (!QFile::rename(partial, path)) {
        QFile::remove(partial);
        if (QFileInfo::exists(path)) {
            return;
        }
        throw AppError(ErrorNumber::FileAccess, QStringLiteral("不能建立发件箱“%1”。").arg(path));
    }
}

// In one write transaction, so that two threads opening an older outbox at once add each column
// once.
void Outbox::addOutboxColumns(Database& database) {
    const auto run = [&database](const QString& sql) {
        SqliteStatement statement = database.statement(sql, ErrorNumber::DatabaseWrite);
        statement.step();
    };
    if (hasColumn(database.columns(kTable), QLatin1String(std::end(kOutboxColumns)[-1].name))) {
        return;
    }
    run(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        const TableColumns columns = database.columns(kTable);
        for (const OutboxColumn& column : kOutboxColumns) {
            if (!hasColumn(columns, QLatin1String(column.name))) {
                run(QStringLiteral("ALTER TABLE record ADD COLUMN %1 %2")
                        .arg(QLatin1String(column.name), QLatin1String(column.declaration)));
            }
        }
        run(QStringLiteral("COMMIT"));
    } catch (...) {
        run(QStringLiteral("ROLLBACK"));
        throw;
    }
}

void Outbox::execute(const QString& sql, const QVariantList& values) {
    SqliteStatement statement = database_.statement(sql, ErrorNumber::DatabaseWrite);
    statement.bindAll(values);
    statement.step();
}

// The writer sets every column it knows; the held mark comes from the column's default, so the
// row is held from the moment it exists. The record file is named in a second write: a row
// without it can only come from a stop before the record file was touched. The digest is taken
// from the row as stored, which is what the server will get.
qint64 Outbox::hold(const TestRecord& test, const QString& recordFile, const QString& station) {
    RecordSet record(database_, kTable);
    RecordWriter::WriteRecord(record, test);
    const qint64 id = record.rowid();
    execute(QStringLiteral("UPDATE record SET outbox_recordfile = ?, outbox_digest = ?, "
                           "outbox_station = ? WHERE rowid = ?"),
            {recordFile, RecordDigest::ofRow(record, kRecordColumns), station, id});
    return id;
}

// A copy whose record file cannot be read now is released alone; the mark stays, and the next
// catch-up finds the copy still in the outbox. The seal names the record's row in its file.
void Outbox::release(qint64 id, const std::optional<SealLink>& seal) {
    for (const auto& [held, copy] : copiesWhere(QStringLiteral("rowid = ?"), id)) {
        releaseStored(held, copy, seal ? seal->row : storedRowId(copy).value_or(0), seal);
    }
}

// `condition` is this class's own SQL text; its one value is bound.
std::vector<std::pair<qint64, Outbox::HeldCopy>> Outbox::copiesWhere(const QString& condition,
                                                                     const QVariant& value) {
    SqliteStatement find = database_.statement(
        QStringLiteral("SELECT rowid, outbox_recordfile, mainid, outbox_digest, "
                       "outbox_station FROM record WHERE %1 ORDER BY rowid")
            .arg(condition),
        ErrorNumber::DatabaseQuery);
    find.bind(1, value);
    std::vector<std::pair<qint64, HeldCopy>> copies;
    while (find.step()) {
        copies.push_back({find.columnInt64(0),
                          {find.column(1).toString(), find.column(2).toString(),
                           find.column(3).toString(), find.column(4).toString()}});
    }
    return copies;
}

// The copies the mark skipped are queued in the same commit that releases this one and moves the
// mark past it, so the sender never sees the mark behind a copy it may already have taken.
// A copy settled at a later start missed the seal its store gave back and reads it from the file.
void Outbox::releaseStored(qint64 id, const HeldCopy& copy, qint64 rowId,
                           std::optional<SealLink> seal) {
    const auto setReleased = [this, id, &seal] { releaseSealed(id, seal); };
    if (rowId <= 0) {
        setReleased();
        return;
    }
    Database file;
    try {
        file.open(copy.recordFile, password_, Database::Access::ReadOnly);
    } catch (const AppError&) {
        setReleased();
        return;
    }
    if (!seal) {
        seal = sealInFile(file, rowId);
    }
    inTransaction([&] {
        const std::optional<Mark> mark = markOf(copy.recordFile);
        if (mark && mark->rowId >= rowId) {
            setReleased();
            return;
        }
        if (mark && stillNames(file, *mark)) {
            queueMissing(file, copy.recordFile, copy.station, mark->rowId, rowId,
                         std::numeric_limits<int>::max());
        }
        setReleased();
        setMark(copy.recordFile, {rowId, digestAt(file, rowId).value_or(copy.digest)});
    });
}

// The seal goes into the row with its release, so that a row is never sent without the seal its
// record was stored with.
void Outbox::releaseSealed(qint64 id, const std::optional<SealLink>& seal) {
    QVariantList values{Released};
    values << sealValues(seal) << id;
    execute(QStringLiteral("UPDATE record SET outbox_held = ?, outbox_seal_chain = ?, "
                           "outbox_seal_seq = ?, outbox_seal_row = ?, outbox_seal_previous = ?, "
                           "outbox_seal = ?, outbox_seal_key = ?, outbox_seal_first_row = ?, "
                           "outbox_seal_older_rows = ?, outbox_seal_signature = ? WHERE rowid = ?"),
            values);
}

// In the order of the seal's columns; all NULL without a seal, and the head's NULL when the head
// signs a later record (a link read back from the file), which that record brings.
QVariantList Outbox::sealValues(const std::optional<SealLink>& seal) {
    if (!seal) {
        return QVariantList(kSealColumns);
    }
    QVariantList values{seal->chain, seal->seq, seal->row, blob(seal->previous), blob(seal->seal)};
    if (seal->signsItself()) {
        values << blob(seal->head.station) << seal->head.firstRow << seal->head.olderRows
               << blob(seal->head.signature);
    } else {
        values << QVariant() << QVariant() << QVariant() << QVariant();
    }
    return values;
}

// Nothing for a row without a seal, or one whose seal is not whole; a seal without its head
// gives a link whose head signs nothing of it.
std::optional<SealLink> Outbox::sealOf(const QVector<QVariant>& values) {
    const auto at = [&values](SealColumn column) {
        return values.value(Outbox::kSealChainColumn + column);
    };
    SealLink link;
    link.chain = at(Chain).toString();
    if (link.chain.isEmpty() || !copyBlob(at(Previous), link.previous) ||
        !copyBlob(at(Seal), link.seal)) {
        return std::nullopt;
    }
    link.seq = at(Seq).toLongLong();
    link.row = at(Row).toLongLong();
    if (copyBlob(at(Key), link.head.station) && copyBlob(at(Signature), link.head.signature)) {
        link.head.firstRow = at(FirstRow).toLongLong();
        link.head.olderRows = at(OlderRows).toLongLong();
        link.head.sealed = link.seq;
        link.head.lastRow = link.row;
        link.head.lastSeal = link.seal;
    }
    return link;
}

void Outbox::drop(qint64 id) {
    execute(QStringLiteral("DELETE FROM record WHERE rowid = ?"), {id});
}

void Outbox::setAside(qint64 id) {
    execute(QStringLiteral("UPDATE record SET outbox_held = ? WHERE rowid = ?"), {SetAside, id});
}

int Outbox::recover() {
    const std::vector<std::pair<qint64, HeldCopy>> held =
        copiesWhere(QStringLiteral("outbox_held = ?"), HeldBack);
    int unreadable = 0;
    for (const auto& [id, copy] : held) {
        if (copy.recordFile.isEmpty()) {
            drop(id);
        } else if (const std::optional<qint64> rowId = storedRowId(copy)) {
            *rowId > 0 ? releaseStored(id, copy, *rowId, std::nullopt) : drop(id);
        } else {
            ++unreadable;
        }
    }
    return unreadable;
}

// The record is looked for by its digest anywhere in the file, newest first, since its `mainid`
// may repeat and later records may follow it; a row of an older program without a digest goes by
// its `mainid`. Nothing when the record file cannot be read now, or is not there (a drive not
// mounted, whose mount point may well exist): the row stays held and is settled at a later start,
// since dropping it could lose a record that was stored.
std::optional<qint64> Outbox::storedRowId(const HeldCopy& copy) const {
    if (copy.recordFile.isEmpty()) {
        return std::nullopt;
    }
    try {
        Database file;
        file.open(copy.recordFile, password_, Database::Access::ReadOnly);
        const TableColumns columns = file.columns(kTable);
        SqliteStatement same =
            file.statement(QStringLiteral("SELECT rowid, * FROM record WHERE mainid = ? "
                                          "ORDER BY rowid DESC"),
                           ErrorNumber::DatabaseQuery);
        same.bind(1, copy.mainId);
        while (same.step()) {
            const QVector<QVariant> values = recordValues(columns, same, 1);
            if (copy.digest.isEmpty() || RecordDigest::of(values) == copy.digest) {
                return same.columnInt64(0);
            }
        }
        return 0;
    } catch (const AppError&) {
        return std::nullopt;
    }
}

Outbox::CaughtUp Outbox::catchUp(const QString& recordFile, const QString& station) {
    Database file;
    file.open(recordFile, password_, Database::Access::ReadOnly);
    CaughtUp caughtUp;
    for (bool more = true; more;) {
        inTransaction([&] {
            const std::optional<Mark> mark = markOf(recordFile);
            if (!mark || !stillNames(file, *mark)) {
                caughtUp.restarted = mark.has_value();
                setMark(recordFile, lastRecord(file));
                more = false;
                return;
            }
            const auto [last, queued] =
                queueMissing(file, recordFile, station, mark->rowId,
                             std::numeric_limits<qint64>::max(), kCatchUpChunk);
            caughtUp.queued += queued;
            if (last) {
                setMark(recordFile, *last);
            }
            more = last.has_value();
        });
    }
    return caughtUp;
}

void Outbox::forgetRecordFiles(const QString& station) {
    QStringList followed;
    {
        SqliteStatement files = database_.statement(
            QStringLiteral("SELECT recordfile FROM outboxmark"), ErrorNumber::DatabaseQuery);
        while (files.step()) {
            followed.append(files.column(0).toString());
        }
    }
    for (const QString& recordFile : followed) {
        try {
            catchUp(recordFile, station);
        } catch (const AppError&) {
            // Not readable now (a share not mounted): nothing of it can be queued.
        }
    }
    execute(QStringLiteral("DELETE FROM outboxmark"));
}

// In one write transaction taken at once, as the outbox's columns are: two threads opening an
// outbox without the table at the same moment must not refuse each other.
void Outbox::createMarks(Database& database) {
    const auto run = [&database](const QString& sql) {
        SqliteStatement statement = database.statement(sql, ErrorNumber::DatabaseWrite);
        return statement.step();
    };
    if (run(QStringLiteral("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND "
                           "name = 'outboxmark'"))) {
        return;
    }
    run(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        run(QStringLiteral("CREATE TABLE IF NOT EXISTS outboxmark (recordfile TEXT PRIMARY KEY, "
                           "lastrowid INTEGER NOT NULL, lastdigest TEXT NOT NULL)"));
        run(QStringLiteral("COMMIT"));
    } catch (...) {
        run(QStringLiteral("ROLLBACK"));
        throw;
    }
}

std::optional<Outbox::Mark> Outbox::markOf(const QString& recordFile) {
    SqliteStatement mark =
        database_.statement(QStringLiteral("SELECT lastrowid, lastdigest FROM outboxmark "
                                           "WHERE recordfile = ?"),
                            ErrorNumber::DatabaseQuery);
    mark.bind(1, recordFile);
    if (!mark.step()) {
        return std::nullopt;
    }
    return Mark{mark.columnInt64(0), mark.column(1).toString()};
}

void Outbox::setMark(const QString& recordFile, const Mark& mark) {
    execute(QStringLiteral("INSERT OR REPLACE INTO outboxmark (recordfile, lastrowid, lastdigest) "
                           "VALUES (?, ?, ?)"),
            {recordFile, mark.rowId, mark.digest});
}

// A file that held no record when it was first followed has nothing to be replaced by.
bool Outbox::stillNames(Database& file, const Mark& mark) {
    return mark.rowId == 0 || digestAt(file, mark.rowId) == mark.digest;
}

std::optional<QString> Outbox::digestAt(Database& file, qint64 rowId) {
    const TableColumns columns = file.columns(kTable);
    SqliteStatement row = file.statement(QStringLiteral("SELECT * FROM record WHERE rowid = ?"),
                                         ErrorNumber::DatabaseQuery);
    row.bind(1, rowId);
    if (!row.step()) {
        return std::nullopt;
    }
    return RecordDigest::of(recordValues(columns, row, 0));
}

Outbox::Mark Outbox::lastRecord(Database& file) {
    const TableColumns columns = file.columns(kTable);
    SqliteStatement last =
        file.statement(QStringLiteral("SELECT rowid, * FROM record ORDER BY rowid DESC LIMIT 1"),
                       ErrorNumber::DatabaseQuery);
    if (!last.step()) {
        return {};
    }
    return {last.columnInt64(0), RecordDigest::of(recordValues(columns, last, 1))};
}

std::pair<std::optional<Outbox::Mark>, int>
Outbox::queueMissing(Database& file, const QString& recordFile, const QString& station,
                     qint64 after, qint64 before, int limit) {
    const TableColumns fileColumns = file.columns(kTable);
    const TableColumns outboxColumns = database_.columns(kTable);
    QStringList names;
    for (int i = 0; i < kRecordColumns; ++i) {
        names.append(outboxColumns.quotedName(i));
    }
    for (const OutboxColumn& column : kOutboxColumns) {
        names.append(QLatin1String(column.name));
    }
    const QString insert =
        QStringLiteral("INSERT INTO record (%1) VALUES (?%2)")
            .arg(names.join(QLatin1String(", ")), QStringLiteral(", ?").repeated(names.size() - 1));
    SqliteStatement rows =
        file.statement(QStringLiteral("SELECT rowid, * FROM record WHERE rowid > ? AND "
                                      "rowid < ? ORDER BY rowid LIMIT ?"),
                       ErrorNumber::DatabaseQuery);
    rows.bindAll({after, before, limit});
    std::optional<Mark> last;
    int queued = 0;
    while (rows.step()) {
        const QVector<QVariant> values = recordValues(fileColumns, rows, 1);
        last = Mark{rows.columnInt64(0), RecordDigest::of(values)};
        if (holdsCopy(recordFile, last->digest)) {
            continue;
        }
        QVariantList bound(values.begin(), values.end());
        bound << Released << recordFile << last->digest << station
              << sealValues(sealInFile(file, last->rowId));
        execute(insert, bound);
        ++queued;
    }
    return {last, queued};
}

bool Outbox::holdsCopy(const QString& recordFile, const QString& digest) {
    SqliteStatement copy =
        database_.statement(QStringLiteral("SELECT 1 FROM record WHERE outbox_recordfile = ? AND "
                                           "outbox_digest = ? LIMIT 1"),
                            ErrorNumber::DatabaseQuery);
    copy.bindAll({recordFile, digest});
    return copy.step();
}

void Outbox::inTransaction(const std::function<void()>& work) {
    execute(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        work();
        execute(QStringLiteral("COMMIT"));
    } catch (...) {
        execute(QStringLiteral("ROLLBACK"));
        throw;
    }
}

qint64 Outbox::count(Held held) {
    SqliteStatement count =
        database_.statement(QStringLiteral("SELECT count(*) FROM record WHERE outbox_held = ?"),
                            ErrorNumber::DatabaseQuery);
    count.bind(1, held);
    count.step();
    return count.columnInt64(0);
}

qint64 Outbox::waiting() {
    return count(Released);
}

qint64 Outbox::setAside() {
    return count(SetAside);
}

OutboxBatch Outbox::nextBatch(int limit) {
    const TableColumns columns = database_.columns(kTable);
    OutboxBatch batch;
    for (int i = 0; i < kRecordColumns; ++i) {
        batch.columns.append(columns.name(i));
    }
    SqliteStatement types =
        database_.statement(QStringLiteral("SELECT type FROM pragma_table_info('record') "
                                           "ORDER BY cid LIMIT ?"),
                            ErrorNumber::DatabaseQuery);
    types.bind(1, kRecordColumns);
    while (types.step()) {
        batch.types.append(types.column(0).toString());
    }
    SqliteStatement rows =
        database_.statement(QStringLiteral("SELECT rowid, * FROM record WHERE outbox_held = ? "
                                           "ORDER BY rowid LIMIT ?"),
                            ErrorNumber::DatabaseQuery);
    rows.bind(1, Released);
    rows.bind(2, limit);
    while (rows.step()) {
        QVector<QVariant> values = columns.readRow(rows, 1);
        const QString digest = values.value(kDigestColumn).toString();
        const QString station = values.value(kStationColumn).toString();
        std::optional<SealLink> seal = sealOf(values);
        values.resize(kRecordColumns);
        batch.rows.push_back({rows.columnInt64(0),
                              digest.isEmpty() ? RecordDigest::of(values) : digest, station,
                              std::move(values), std::move(seal)});
    }
    return batch;
}

void Outbox::remove(const std::vector<qint64>& ids) {
    if (ids.empty()) {
        return;
    }
    execute(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        SqliteStatement remove = database_.statement(
            QStringLiteral("DELETE FROM record WHERE rowid = ?"), ErrorNumber::DatabaseWrite);
        for (const qint64 id : ids) {
            remove.bind(1, id);
            remove.step();
            remove.reset();
        }
        execute(QStringLiteral("COMMIT"));
    } catch (...) {
        execute(QStringLiteral("ROLLBACK"));
        throw;
    }
}
