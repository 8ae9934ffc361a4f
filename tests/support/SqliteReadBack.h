#pragma once

#include <QString>
#include <QStringList>

// A database file read back without the program's own classes: through the sqlite3 command-line
// shell, or through SQLite's C API where a test asks often (while it waits for a change).
class SqliteReadBack {
public:
    // The lines the shell prints for `sql` on the file, opened read-only.
    static QStringList lines(const QString& path, const QString& sql);
    // Rows of table `record`, or -1 when the file cannot be read.
    static qsizetype records(const QString& path);
    // Runs `sql` on the file through the shell, stopping at its first error, as anyone with the
    // file could change it behind the program's back; false when it did not run whole.
    static bool edit(const QString& path, const QString& sql);
};
