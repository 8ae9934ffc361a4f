/*
 * Reads records back from a record file, by rowid, over a read-only connection: the newest rowid,
 * the records after or before one, or a single one. Every query goes through read, which builds
 * the column layout from the table's columns as they are at that moment. A table with fewer
 * columns than the record's layout therefore raises NoSuchField there.
 */
#include "records/RecordHistory.h"

#include "common/AppError.h"
#include "platform/SqliteStatement.h"
#include "platform/TableColumns.h"
#include "records/RecordColumns.h"

RecordHistory::RecordHistory(const QString& path, const QString& password) {
    database_.open(path, password, Database::Access::ReadOnly);
}

qint64 RecordHistory::lastRowId() {
    SqliteStatement last = database_.statement(QStringLiteral("SELECT max(rowid) FROM record"),
                                               ErrorNumber::DatabaseQuery);
    return last.step() ? last.columnInt64(0) : 0;
}

std::vector<StoredTest> RecordHistory::after(qint64 rowId, int limit) {
    return read(
        QStringLiteral("SELECT rowid, * FROM record WHERE rowid > ? ORDER BY rowid LIMIT ?"), rowId,
        limit);
}

std::optional<StoredTest> RecordHistory::at(qint64 rowId) {
    std::vector<StoredTest> found =
        read(QStringLiteral("SELECT rowid, * FROM record WHERE rowid = ? LIMIT ?"), rowId, 1);
    if (found.empty()) {
        return std::nullopt;
    }
    return std::move(found.front());
}

std::vector<StoredTest> RecordHistory::before(qint64 rowId, int limit) {
    return read(
        QStringLiteral("SELECT rowid, * FROM record WHERE rowid < ? ORDER BY rowid DESC LIMIT ?"),
        rowId, limit);
}

std::vector<StoredTest> RecordHistory::read(const QString& sql, qint64 rowId, int limit) {
    const TableColumns columns = database_.columns(QStringLiteral("record"));
    QStringList names;
    for (int position = 0; position < columns.count(); ++position) {
        names << columns.name(position);
    }
    const RecordColumns layout(names);
    SqliteStatement rows = database_.statement(sql, ErrorNumber::DatabaseQuery);
    rows.bindAll({rowId, limit});
    std::vector<StoredTest> found;
    while (rows.step()) {
        // The SELECT puts the rowid in result column 0, so the record's own columns are read from
        // column 1 on.
        const QVector<QVariant> row = columns.readRow(rows, 1);
        found.push_back(
            {rows.columnInt64(0), layout.read([&row](int position) { return row.at(position); })});
    }
    return found;
}
