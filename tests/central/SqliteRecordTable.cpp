#include "SqliteRecordTable.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {
// Lets a read wait up to 10 s for a lock held by the running program instead of failing at once
// with SQLITE_BUSY.
constexpr int kBusyMs = 10000;

// Integers become decimal digits, and floats use 17 significant digits so a double reads back
// exactly. NULL gives an empty optional, and every other type is read as UTF-8 text of its stated
// byte length.
StoredValue valueAt(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        return QString::number(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT:
        return QString::number(sqlite3_column_double(statement, column), 'g', 17);
    default:
        return QString::fromUtf8(
            reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
            sqlite3_column_bytes(statement, column));
    }
}
} // namespace

SqliteRecordTable::SqliteRecordTable(const QString& path) {
    // There is no SQLITE_OPEN_CREATE flag, so a missing file stays missing and later reads give -1
    // or nothing. Opening read-write lets SQLite roll back a leftover journal.
    if (!QFile::exists(path) || sqlite3_open_v2(QFile::encodeName(path).constData(), &db_,
                                                SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        // A failed open can still hand back a handle, which must be closed. Closing a null handle
        // does nothing.
        sqlite3_close(db_);
        db_ = nullptr;
        return;
    }
    sqlite3_busy_timeout(db_, kBusyMs);
}

SqliteRecordTable::~SqliteRecordTable() {
    sqlite3_close(db_);
}

// Rows of a query as text; none when it cannot run.
QList<StoredRow> SqliteRecordTable::query(const QString& sql) const {
    QList<StoredRow> rows;
    sqlite3_stmt* statement = nullptr;
    if (db_ == nullptr ||
        sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK) {
        return rows;
    }
    // Stepping stops at SQLITE_DONE or at any error, so an error partway through keeps the rows
    // already read.
    while (sqlite3_step(statement) == SQLITE_ROW) {
        StoredRow row;
        for (int column = 0; column < sqlite3_column_count(statement); ++column) {
            row.append(valueAt(statement, column));
        }
        rows.append(row);
    }
    sqlite3_finalize(statement);
    return rows;
}

qint64 SqliteRecordTable::count() const {
    const QList<StoredRow> rows = query(QStringLiteral("SELECT count(*) FROM record"));
    // No rows means the query could not run, for example because the table does not exist, so -1
    // is returned.
    return rows.isEmpty() ? -1 : rows.first().value(0).value_or(QString()).toLongLong();
}

QStringList SqliteRecordTable::columns() const {
    QStringList names;
    // Ordering by cid gives the columns in their declared order.
    for (const StoredRow& row : query(QStringLiteral("SELECT name FROM pragma_table_info('record') "
                                                     "ORDER BY cid"))) {
        names.append(row.value(0).value_or(QString()));
    }
    return names;
}

QStringList SqliteRecordTable::truthColumns() const {
    QStringList names;
    for (const StoredRow& row :
         query(QStringLiteral("SELECT name FROM pragma_table_info('record') "
                              "WHERE upper(type) = 'BOOLEAN' ORDER BY cid"))) {
        names.append(row.value(0).value_or(QString()));
    }
    return names;
}

StoredRows SqliteRecordTable::rows(const QStringList& columns) const {
    StoredRows rows;
    // The requested names are spliced into the SQL after mainid. Taking the first value off leaves
    // each row holding only those columns, in the order asked for.
    for (StoredRow row : query(QStringLiteral("SELECT mainid, %1 FROM record")
                                   .arg(columns.join(QStringLiteral(", "))))) {
        const QString mainId = row.takeFirst().value_or(QString());
        // A repeated mainid keeps only its last row, and a NULL mainid becomes the empty key.
        // `repeatedMainIds` exposes the repeats this map hides.
        rows[mainId] = row;
    }
    return rows;
}

QStringList SqliteRecordTable::repeatedMainIds() const {
    QStringList mainIds;
    for (const StoredRow& row : query(QStringLiteral("SELECT mainid FROM record GROUP BY mainid "
                                                     "HAVING count(*) > 1"))) {
        mainIds.append(row.value(0).value_or(QString()));
    }
    return mainIds;
}
