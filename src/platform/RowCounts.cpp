/*
 * Keeps a row count per user table in the row_counts table, kept current by one insert trigger and
 * one delete trigger on each counted table. install gathers the table names first, then creates
 * the count table, and through installFor seeds each count with count(*) before adding that
 * table's triggers. read takes the stored count when the table has a row there and otherwise
 * counts the table directly.
 */
#include "platform/RowCounts.h"

#include "common/AppError.h"
#include "platform/PasswordVerifier.h"
#include "platform/SqliteStatement.h"
#include "platform/TableColumns.h"

#include <QStringList>

namespace {
// Steps the statement once, which is all a DDL statement or an INSERT needs; a failure carries
// DatabaseWrite.
void run(sqlite3* db, const QString& sql) {
    SqliteStatement(db, sql, ErrorNumber::DatabaseWrite).step();
}

// Turns text into an SQL string literal for statement text that cannot take bound parameters, such
// as a trigger body, by doubling each single quote: it's becomes 'it''s'.
QString quotedLiteral(const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}
} // namespace

void RowCounts::install(sqlite3* db) {
    QStringList tables;
    // The ESCAPE clause makes the underscore literal, so only names that start with sqlite_ are
    // skipped and a name like sqliteabc is still counted; the password verifier's table is left
    // out too.
    SqliteStatement list(db,
                         QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table' AND "
                                        "name NOT LIKE 'sqlite\\_%' ESCAPE '\\' AND name <> ?"),
                         ErrorNumber::DatabaseWrite);
    list.bind(1, QString::fromLatin1(PasswordVerifier::TableName));
    while (list.step()) {
        tables.append(list.column(0).toString());
    }
    // Created only after every name has been read, so the count table never counts itself.
    run(db, QStringLiteral("CREATE TABLE %1 (name TEXT PRIMARY KEY NOT NULL, n INTEGER NOT NULL)")
                .arg(QLatin1String(TableName)));
    for (const QString& table : tables) {
        installFor(db, table);
    }
}

qint64 RowCounts::read(sqlite3* db, const QString& table) {
    if (isInstalled(db)) {
        SqliteStatement count(
            db, QStringLiteral("SELECT n FROM %1 WHERE name = ?").arg(QLatin1String(TableName)),
            ErrorNumber::DatabaseQuery);
        count.bind(1, table);
        // A table with no count row, such as one added after install, falls through to the direct
        // count below.
        if (count.step()) {
            return count.columnInt64(0);
        }
    }
    SqliteStatement count(
        db, QStringLiteral("SELECT count(*) FROM %1").arg(TableColumns::quoted(table)),
        ErrorNumber::DatabaseQuery);
    count.step();
    return count.columnInt64(0);
}

bool RowCounts::isInstalled(sqlite3* db) {
    SqliteStatement find(
        db, QStringLiteral("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?"),
        ErrorNumber::DatabaseQuery);
    find.bind(1, QString::fromLatin1(TableName));
    return find.step();
}

void RowCounts::installFor(sqlite3* db, const QString& table) {
    const QString counts = QLatin1String(TableName);
    const QString quotedTable = TableColumns::quoted(table);
    const QString name = quotedLiteral(table);
    // The count is seeded before the triggers exist, so rows already in the table are counted
    // once; inside the caller's transaction no row changes in between.
    run(db, QStringLiteral("INSERT INTO %1 (name, n) SELECT %2, count(*) FROM %3")
                .arg(counts, name, quotedTable));
    run(db, QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 BEGIN UPDATE %3 SET n = n + 1 "
                           "WHERE name = %4; END")
                .arg(TableColumns::quoted(table + QLatin1String("_counted_insert")), quotedTable,
                     counts, name));
    run(db, QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2 BEGIN UPDATE %3 SET n = n - 1 "
                           "WHERE name = %4; END")
                .arg(TableColumns::quoted(table + QLatin1String("_counted_delete")), quotedTable,
                     counts, name));
}
