/*
 * Keeps the table "uploading" in the queue database, one row per upload in flight: temporary name,
 * real name, queued row ids as comma text, whether the rename was allowed, and the server as text.
 * note creates the table when missing and inserts a row; allowRename marks a row, forget deletes
 * it, and entries lists the rows. Every call but note treats a missing table as having nothing
 * noted. allowRenameIn does the same marking through a connection of its own.
 */
#include "transfer/UploadJournal.h"

#include "common/AppError.h"
#include "platform/Database.h"
#include "platform/SqliteStatement.h"

#include <QStringList>

bool UploadJournal::hasTable() {
    SqliteStatement found =
        database_.statement(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND "
                                           "name = 'uploading'"),
                            ErrorNumber::DatabaseQuery);
    // A row from sqlite_master means the table exists.
    return found.step();
}

// Made when first needed, so that a queue file that is never sent from stays as it was shipped.
void UploadJournal::createTable() {
    if (!hasTable()) {
        SqliteStatement create = database_.statement(
            QStringLiteral("CREATE TABLE uploading (temporary TEXT PRIMARY KEY, "
                           "remotename TEXT NOT NULL, rowids TEXT NOT NULL, "
                           "renameallowed INTEGER NOT NULL DEFAULT 0, "
                           "server TEXT NOT NULL)"),
            ErrorNumber::DatabaseWrite);
        create.step();
    }
}

void UploadJournal::note(const Entry& entry) {
    createTable();
    SqliteStatement insert =
        database_.statement(QStringLiteral("INSERT INTO uploading (temporary, remotename, rowids, "
                                           "renameallowed, server) VALUES (?, ?, ?, ?, ?)"),
                            ErrorNumber::DatabaseWrite);
    insert.bindAll({entry.temporaryName, entry.remoteName, joined(entry.rowIds),
                    entry.renameAllowed ? 1 : 0, entry.server});
    insert.step();
}

bool UploadJournal::allowRename(const QString& temporaryName) {
    if (!hasTable()) {
        return false;
    }
    SqliteStatement update = database_.statement(
        QStringLiteral("UPDATE uploading SET renameallowed = 1 WHERE temporary = ?"),
        ErrorNumber::DatabaseWrite);
    update.bind(1, temporaryName);
    update.step();
    // True only when exactly one row matched; an unknown temporary name changes nothing and gives
    // false.
    return database_.changes() == 1;
}

void UploadJournal::forget(const QString& temporaryName) {
    if (!hasTable()) {
        return;
    }
    SqliteStatement remove = database_.statement(
        QStringLiteral("DELETE FROM uploading WHERE temporary = ?"), ErrorNumber::DatabaseWrite);
    remove.bind(1, temporaryName);
    remove.step();
}

QList<UploadJournal::Entry> UploadJournal::entries() {
    QList<Entry> found;
    if (!hasTable()) {
        return found;
    }
    SqliteStatement select =
        database_.statement(QStringLiteral("SELECT temporary, remotename, rowids, renameallowed, "
                                           "server FROM uploading ORDER BY rowid"),
                            ErrorNumber::DatabaseQuery);
    // rowid order follows the order in which entries were noted, since a new rowid is above any
    // existing one.
    while (select.step()) {
        found.append({select.column(0).toString(), select.column(1).toString(),
                      split(select.column(2).toString()), select.columnInt64(3) != 0,
                      select.column(4).toString()});
    }
    return found;
}

bool UploadJournal::allowRenameIn(const QString& path, const QString& password,
                                  const QString& temporaryName) noexcept {
    // Any exception, whether from opening the database or from the update, becomes false: the same
    // answer as for an unknown name.
    try {
        // A separate connection opened with the path and password, not the journal's own.
        Database database;
        database.open(path, password);
        return UploadJournal(database).allowRename(temporaryName);
    } catch (...) {
        return false;
    }
}

QString UploadJournal::serverOf(const FtpServer& server) {
    // Only the host is case-folded, so two hosts that differ in case alone give the same text,
    // while user names keep their case.
    return server.userName + QLatin1Char('@') + server.host().toCaseFolded() + QLatin1Char(':') +
           QString::number(server.port);
}

// "user@address:port": the address lies between the last "@" and the last ":".
bool UploadJournal::isServer(const QString& noted, const FtpServer& server) {
    // Splitting at the last "@" and the last ":" lets a user name hold "@": "a@b@h:21" gives user
    // "a@b", address "h" and port 21.
    const qsizetype at = noted.lastIndexOf(QLatin1Char('@'));
    const qsizetype colon = noted.lastIndexOf(QLatin1Char(':'));
    if (at < 0 || colon < at) {
        return false;
    }
    // A copy of the server, so every field not parsed from the text matches. Both sides then go
    // through serverOf and compare in one form.
    FtpServer named = server;
    named.userName = noted.left(at);
    named.address = noted.mid(at + 1, colon - at - 1);
    bool ok = false;
    // A port that is not a number sets ok false and the match fails.
    named.port = static_cast<quint16>(noted.mid(colon + 1).toUInt(&ok));
    return ok && serverOf(named) == serverOf(server);
}

QString UploadJournal::joined(const QList<qint64>& rowIds) {
    QStringList texts;
    for (const qint64 rowId : rowIds) {
        texts.append(QString::number(rowId));
    }
    // {3, 17, 42} gives "3,17,42"; an empty list gives empty text.
    return texts.join(QLatin1Char(','));
}

QList<qint64> UploadJournal::split(const QString& rowIds) {
    QList<qint64> found;
    // Empty text gives an empty list; a part that is not a number becomes 0 through toLongLong.
    for (const QString& text : rowIds.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        found.append(text.toLongLong());
    }
    return found;
}
