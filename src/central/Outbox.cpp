#include "central/Outbox.h"

#include "common/AppError.h"
#include "platform/RecordSet.h"
#include "platform/SqliteStatement.h"
#include "platform/TableColumns.h"
#include "records/RecordDigest.h"
#include "records/RecordWriter.h"
#include "records/TestRecord.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <array>

namespace {
const QString kTable = QStringLiteral("record");
constexpr int kRecordColumns = Outbox::kHeldColumn;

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

// The seal goes into the row with its release, so that a row is never sent without the seal its
// record was stored with.
void Outbox::release(qint64 id, const std::optional<SealLink>& seal) {
    if (!seal) {
        execute(QStringLiteral("UPDATE record SET outbox_held = ? WHERE rowid = ?"),
                {Released, id});
        return;
    }
    execute(QStringLiteral("UPDATE record SET outbox_held = ?, outbox_seal_chain = ?, "
                           "outbox_seal_seq = ?, outbox_seal_row = ?, outbox_seal_previous = ?, "
                           "outbox_seal = ?, outbox_seal_key = ?, outbox_seal_first_row = ?, "
                           "outbox_seal_older_rows = ?, outbox_seal_signature = ? WHERE rowid = ?"),
            {Released, seal->chain, seal->seq, seal->row, blob(seal->previous), blob(seal->seal),
             blob(seal->head.station), seal->head.firstRow, seal->head.olderRows,
             blob(seal->head.signature), id});
}

// Nothing for a row without a seal, or one whose seal is not whole.
std::optional<SealLink> Outbox::sealOf(const QVector<QVariant>& values) {
    const auto at = [&values](SealColumn column) {
        return values.value(Outbox::kSealChainColumn + column);
    };
    SealLink link;
    link.chain = at(Chain).toString();
    if (link.chain.isEmpty() || !copyBlob(at(Previous), link.previous) ||
        !copyBlob(at(Seal), link.seal) || !copyBlob(at(Key), link.head.station) ||
        !copyBlob(at(Signature), link.head.signature)) {
        return std::nullopt;
    }
    link.seq = at(Seq).toLongLong();
    link.row = at(Row).toLongLong();
    link.head.firstRow = at(FirstRow).toLongLong();
    link.head.olderRows = at(OlderRows).toLongLong();
    link.head.sealed = link.seq;
    link.head.lastRow = link.row;
    link.head.lastSeal = link.seal;
    return link;
}

void Outbox::drop(qint64 id) {
    execute(QStringLiteral("DELETE FROM record WHERE rowid = ?"), {id});
}

void Outbox::setAside(qint64 id) {
    execute(QStringLiteral("UPDATE record SET outbox_held = ? WHERE rowid = ?"), {SetAside, id});
}

int Outbox::recover() {
    struct Held {
        qint64 id;
        QString mainId;
        QString recordFile;
        QString digest;
    };
    std::vector<Held> held;
    {
        SqliteStatement find =
            database_.statement(QStringLiteral("SELECT rowid, mainid, outbox_recordfile, "
                                               "outbox_digest FROM record WHERE outbox_held = ? "
                                               "ORDER BY rowid"),
                                ErrorNumber::DatabaseQuery);
        find.bind(1, HeldBack);
        while (find.step()) {
            held.push_back({find.columnInt64(0), find.column(1).toString(),
                            find.column(2).toString(), find.column(3).toString()});
        }
    }
    int unreadable = 0;
    for (const Held& row : held) {
        if (row.recordFile.isEmpty()) {
            drop(row.id);
        } else if (const std::optional<bool> stored =
                       isStored(row.recordFile, row.mainId, row.digest)) {
            *stored ? release(row.id) : drop(row.id);
        } else {
            ++unreadable;
        }
    }
    return unreadable;
}

// The record is looked for by its digest anywhere in the file, since its `mainid` may repeat and
// later records may follow it; a row of an older program without a digest goes by its `mainid`.
// Nothing when the record file cannot be read now, or is not there (a drive not mounted, whose
// mount point may well exist): the row stays held and is settled at a later start, since dropping
// it could lose a record that was stored.
std::optional<bool> Outbox::isStored(const QString& recordFile, const QString& mainId,
                                     const QString& digest) const {
    try {
        Database file;
        file.open(recordFile, password_, Database::Access::ReadOnly);
        const TableColumns columns = file.columns(kTable);
        SqliteStatement same = file.statement(
            QStringLiteral("SELECT * FROM record WHERE mainid = ?"), ErrorNumber::DatabaseQuery);
        same.bind(1, mainId);
        while (same.step()) {
            QVector<QVariant> values = columns.readRow(same, 0);
            values.resize(kRecordColumns);
            if (digest.isEmpty() || RecordDigest::of(values) == digest) {
                return true;
            }
        }
        return false;
    } catch (const AppError&) {
        return std::nullopt;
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
