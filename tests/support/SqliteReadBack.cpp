/*
 * Reads and edits a test's SQLite file from outside the program. lines and edit run the sqlite3
 * shell as a child process, with the file and the SQL as its arguments. records opens the file
 * read-only through the C API and counts the rows of table record. No state is kept between calls.
 */
#include "support/SqliteReadBack.h"

#include <QProcess>
#include <sqlite3.h>

QStringList SqliteReadBack::lines(const QString& path, const QString& sql) {
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-readonly"), path, sql});
    // The wait's result is not looked at. A shell that cannot start, or outlives 30 s, gives
    // whatever output was read by then, so an empty list can mean either.
    shell.waitForFinished(30000);
    return QString::fromUtf8(shell.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

qsizetype SqliteReadBack::records(const QString& path) {
    sqlite3* db = nullptr;
    qsizetype rows = -1;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* count = nullptr;
        // If the table is missing, prepare fails and leaves count null. The step is then skipped
        // and rows stays -1.
        sqlite3_prepare_v2(db, "SELECT count(*) FROM record", -1, &count, nullptr);
        if (count && sqlite3_step(count) == SQLITE_ROW) {
            rows = sqlite3_column_int64(count, 0);
        }
        sqlite3_finalize(count);
    }
    // The handle is closed even when open failed, because SQLite may hand back a connection that
    // must still be released; closing a null handle does nothing.
    sqlite3_close(db);
    return rows;
}

bool SqliteReadBack::edit(const QString& path, const QString& sql) {
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), path, sql});
    // With -bail the shell stops at the first failing statement and exits nonzero. So true needs a
    // normal exit within 30 s with code 0.
    return shell.waitForFinished(30000) && shell.exitStatus() == QProcess::NormalExit &&
           shell.exitCode() == 0;
}
