/*
 * Gives a record database the indexes listed in kIndexes. ensure first looks each name up in
 * sqlite_schema. Only when one is missing and the file is writable does create run CREATE INDEX IF
 * NOT EXISTS over the whole list in one BEGIN IMMEDIATE transaction. Indexes already there are
 * kept, and a failure is rolled back. Any AppError makes ensure return false rather than raise.
 */
#include "records/RecordIndexes.h"

#include "common/AppError.h"
#include "platform/Database.h"
#include "platform/SqliteStatement.h"

namespace {
// Written as in record.sql, so that a file given them here reads the same as the template.
struct IndexedColumn {
    const char* index;
    const char* column;
};
// An entry with several columns makes one index over them, in the order listed.
constexpr IndexedColumn kIndexes[] = {
    {"record_productname", "productname"},
    {"record_producttype", "producttype"},
    {"record_productno", "productno"},
    {"record_productbarcode", "productbarcode"},
    {"record_testdate", "testdate"},
    {"record_allpass", "allpass"},
    {"record_testdate_verdict", "testdate, testtime, allpass"},
    {"record_barcode_first", "productbarcode, testdate, testtime, allpass"},
    {"record_productno_first", "productno, productbarcode, testdate, testtime, allpass"},
    {"record_failed_testdate", "allpass, testdate"},
};

void run(Database& database, const QString& sql) {
    database.statement(sql, ErrorNumber::DatabaseWrite).step();
}
} // namespace

bool RecordIndexes::ensure(Database& database) {
    try {
        if (allPresent(database)) {
            return true;
        }
        if (database.isReadOnly()) {
            return false;
        }
        create(database);
        return true;
    } catch (const AppError&) {
        return false;
    }
}

// Only the name is checked: an index with that name over other columns counts as present.
bool RecordIndexes::allPresent(Database& database) {
    SqliteStatement find = database.statement(
        QStringLiteral("SELECT 1 FROM sqlite_schema WHERE type = 'index' AND name = ?"),
        ErrorNumber::DatabaseQuery);
    for (const IndexedColumn& indexed : kIndexes) {
        find.reset();
        find.bind(1, QString::fromLatin1(indexed.index));
        if (!find.step()) {
            find.reset();
            return false;
        }
    }
    // The statement is reset before each return, so it is left finished before create starts its
    // transaction.
    find.reset();
    return true;
}

void RecordIndexes::create(Database& database) {
    run(database, QStringLiteral("BEGIN IMMEDIATE"));
    try {
        for (const IndexedColumn& indexed : kIndexes) {
            run(database, QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON record (%2)")
                              .arg(QLatin1String(indexed.index), QLatin1String(indexed.column)));
        }
        run(database, QStringLiteral("COMMIT"));
    } catch (const AppError&) {
        run(database, QStringLiteral("ROLLBACK"));
        throw;
    }
}
