#pragma once

#include "support/SqliteReadBack.h"

#include <QString>
#include <QStringList>

// An outbox as an older program left it, made from a current one with the sqlite3 shell.
class OlderOutbox {
public:
    // Takes off the outbox's columns after `lastColumn`; false when the shell did not run it.
    static bool cutAfter(const QString& path, const QString& lastColumn) {
        const QStringList later = SqliteReadBack::lines(
            path, QStringLiteral("SELECT name FROM pragma_table_info('record') WHERE cid > "
                                 "(SELECT cid FROM pragma_table_info('record') WHERE name = '%1')")
                      .arg(lastColumn));
        QStringList drops;
        for (const QString& column : later) {
            drops.append(QStringLiteral("ALTER TABLE record DROP COLUMN ") + column);
        }
        return !drops.isEmpty() && SqliteReadBack::edit(path, drops.join(QStringLiteral("; ")));
    }
};
