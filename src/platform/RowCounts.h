#pragma once

#include <QString>

struct sqlite3;

// Row counts of a file's tables kept up to date by triggers, so that the count of a table of a
// million rows is one lookup instead of a walk over the whole table.
class RowCounts {
public:
    static constexpr const char* TableName = "row_counts";

    // Adds the count table and its triggers for every table of the file, counted as they stand;
    // runs inside the caller's transaction.
    static void install(sqlite3* db);
    // The number of rows of the table (its name as the file spells it). A file made without
    // the count table is counted the slow way.
    static qint64 read(sqlite3* db, const QString& table);

private:
    static bool isInstalled(sqlite3* db);
    static void installFor(sqlite3* db, const QString& table);
};
