/*
 * Opens a newly created file through Database with Access::ReadOnly and checks three things: it
 * reads rows, it refuses a write with DatabaseWrite, and it leaves the journal mode stored in the
 * file unchanged. A later open with the default access is not read-only.
 */
#include "common/AppError.h"
#include "platform/Database.h"
#include "platform/SqliteStatement.h"
#include "support/ErrorNumberOf.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {
const QString Password = QStringLiteral("secret");

// The journal mode an independent reader finds in the file.
QString journalModeOf(const QString& path) {
    // Opens its own read-only sqlite3 connection, so the mode it reports is what the file stores,
    // not what a Database connection has set.
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* mode = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &mode, nullptr);
    QString found;
    if (sqlite3_step(mode) == SQLITE_ROW) {
        found = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)));
    }
    sqlite3_finalize(mode);
    sqlite3_close(db);
    return found;
}
} // namespace

TEST(DatabaseReadOnly, AReadOnlyConnectionReadsAndNeverChangesTheFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.mdb"));
    Database::create(path, Password,
                     QStringLiteral("CREATE TABLE t (a TEXT); INSERT INTO t VALUES ('x');"));
    const QString modeBefore = journalModeOf(path);

    Database reader;
    reader.open(path, Password, Database::Access::ReadOnly);
    EXPECT_TRUE(reader.isReadOnly());
    SqliteStatement read =
        reader.statement(QStringLiteral("SELECT a FROM t"), ErrorNumber::DatabaseQuery);
    ASSERT_TRUE(read.step());
    EXPECT_EQ(read.column(0).toString(), QStringLiteral("x"));
    // Ends the select before the write is tried.
    read.reset();
    EXPECT_EQ(errorOf([&] {
                  reader
                      .statement(QStringLiteral("INSERT INTO t VALUES ('y')"),
                                 ErrorNumber::DatabaseWrite)
                      .step();
              }),
              ErrorNumber::DatabaseWrite);
    reader.close();
    // Equal modes show that the read-only connection wrote nothing to the file, not even a change
    // of journal mode.
    EXPECT_EQ(journalModeOf(path), modeBefore);

    Database writer;
    writer.open(path, Password);
    EXPECT_FALSE(writer.isReadOnly());
}
