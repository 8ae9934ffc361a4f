#pragma once

#include "StoredRows.h"

#include <QStringList>

struct sqlite3;

// Table `record` of a station's SQLite file (its record file or its outbox) read through the
// sqlite3 C API alone, never through the program's classes. A journal left by a program that was
// ended mid-write is rolled back on opening, as any reader of the file does.
class SqliteRecordTable {
public:
    explicit SqliteRecordTable(const QString& path);
    ~SqliteRecordTable();
    SqliteRecordTable(const SqliteRecordTable&) = delete;
    SqliteRecordTable& operator=(const SqliteRecordTable&) = delete;

    // -1 when the file or its table cannot be read (not made yet, for instance).
    qint64 count() const;
    // The columns in table order, and those declared BOOLEAN.
    QStringList columns() const;
    QStringList truthColumns() const;
    StoredRows rows(const QStringList& columns) const;
    // Every mainid the table holds more than once.
    QStringList repeatedMainIds() const;

private:
    QList<StoredRow> query(const QString& sql) const;

    sqlite3* db_ = nullptr;
};
