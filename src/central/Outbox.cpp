#include "central/Outbox.h"

#include "common/AppError.h"
#include "platform/RecordSet.h"
#include "platform/SqliteStatement.h"
#include "platform/TableColumns.h"
#include "records/RecordWriter.h"
#include "records/TestSnapshot.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace {
const QString kTable = QStringLiteral("record");
constexpr int kRecordColumns = Outbox::kHeldColumn;
} // namespace

Outbox::Outbox(const QString& path, const QString& templatePath, const QString& password)
    : password_(password) {
    if (!QFileInfo::exists(path)) {
        create(path, templatePath, password);
    }
    database_.open(path, password);
}

// Made under a name of its own and renamed, so that a stop halfway never leaves an outbox without
// its two columns; when the other thread that opens the outbox made it first, that one is kept.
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

void Outbox::addOutboxColumns(Database& database) {
    const TableColumns columns(database.handle(), kTable);
    if (columns.count() != kRecordColumns) {
        throw AppError(ErrorNumber::NoSuchField,
                       QStringLiteral("纪录模板的纪录表不是 %1 列。").arg(kRecordColumns));
    }
    for (const char* sql : {"ALTER TABLE record ADD COLUMN outbox_held INTEGER DEFAULT 1",
                            "ALTER TABLE record ADD COLUMN outbox_recordfile TEXT DEFAULT ''"}) {
        SqliteStatement statement(database.handle(), QLatin1String(sql),
                                  ErrorNumber::DatabaseWrite);
        statement.step();
    }
}

void Outbox::execute(const QString& sql, const QVariantList& values) {
    SqliteStatement statement(database_.handle(), sql, ErrorNumber::DatabaseWrite);
    statement.bindAll(values);
    statement.step();
}

// The writer sets every column it knows; the held mark comes from the column's default, so the
// row is held from the moment it exists. The record file is named in a second write: a row
// without it can only come from a stop before the record file was touched.
qint64 Outbox::hold(const TestSnapshot& test, const QString& recordFile) {
    RecordSet record(database_, kTable);
    RecordWriter::WriteRecord(record, test);
    SqliteStatement last(database_.handle(), QStringLiteral("SELECT last_insert_rowid()"),
                         ErrorNumber::DatabaseWrite);
    last.step();
    const qint64 id = last.columnInt64(0);
    execute(QStringLiteral("UPDATE record SET outbox_recordfile = ? WHERE rowid = ?"),
            {recordFile, id});
    return id;
}

void Outbox::release(qint64 id) {
    execute(QStringLiteral("UPDATE record SET outbox_held = 0 WHERE rowid = ?"), {id});
}

void Outbox::drop(qint64 id) {
    execute(QStringLiteral("DELETE FROM record WHERE rowid = ?"), {id});
}

void Outbox::recover() {
    struct Held {
        qint64 id;
        QString mainId;
        QString recordFile;
    };
    std::vector<Held> held;
    {
        SqliteStatement find(database_.handle(),
                             QStringLiteral("SELECT rowid, mainid, outbox_recordfile FROM record "
                                            "WHERE outbox_held <> 0 ORDER BY rowid"),
                             ErrorNumber::DatabaseQuery);
        while (find.step()) {
            held.push_back(
                {find.columnInt64(0), find.column(1).toString(), find.column(2).toString()});
        }
    }
    for (const Held& row : held) {
        if (row.recordFile.isEmpty() || !QFileInfo::exists(row.recordFile)) {
            drop(row.id);
        } else if (const std::optional<bool> stored = lastRecordIs(row.recordFile, row.mainId)) {
            *stored ? release(row.id) : drop(row.id);
        }
    }
}

// Nothing when the record file cannot be read now (a drive not mounted): the row stays held and
// is settled at a later start, since dropping it could lose a record that was stored.
std::optional<bool> Outbox::lastRecordIs(const QString& recordFile, const QString& mainId) const {
    try {
        Database file;
        file.open(recordFile, password_, Database::Access::ReadOnly);
        SqliteStatement last(
            file.handle(), QStringLiteral("SELECT mainid FROM record ORDER BY rowid DESC LIMIT 1"),
            ErrorNumber::DatabaseQuery);
        return last.step() && last.column(0).toString() == mainId;
    } catch (const AppError&) {
        return std::nullopt;
    }
}

qint64 Outbox::waiting() {
    SqliteStatement count(database_.handle(),
                          QStringLiteral("SELECT count(*) FROM record WHERE outbox_held = 0"),
                          ErrorNumber::DatabaseQuery);
    count.step();
    return count.columnInt64(0);
}

OutboxBatch Outbox::nextBatch(int limit) {
    const TableColumns columns(database_.handle(), kTable);
    OutboxBatch batch;
    for (int i = 0; i < kRecordColumns; ++i) {
        batch.columns.append(columns.name(i));
    }
    SqliteStatement types(database_.handle(),
                          QStringLiteral("SELECT type FROM pragma_table_info('record') "
                                         "ORDER BY cid LIMIT ?"),
                          ErrorNumber::DatabaseQuery);
    types.bind(1, kRecordColumns);
    while (types.step()) {
        batch.types.append(types.column(0).toString());
    }
    SqliteStatement rows(database_.handle(),
                         QStringLiteral("SELECT rowid, * FROM record WHERE outbox_held = 0 "
                                        "ORDER BY rowid LIMIT ?"),
                         ErrorNumber::DatabaseQuery);
    rows.bind(1, limit);
    while (rows.step()) {
        QVector<QVariant> values = columns.readRow(rows, 1);
        values.resize(kRecordColumns);
        batch.rows.push_back({rows.columnInt64(0), std::move(values)});
    }
    return batch;
}

void Outbox::remove(const std::vector<qint64>& ids) {
    execute(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        SqliteStatement remove(database_.handle(),
                               QStringLiteral("DELETE FROM record WHERE rowid = ?"),
                               ErrorNumber::DatabaseWrite);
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
