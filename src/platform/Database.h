#pragma once

#include <QString>

struct sqlite3;
class SqliteStatement;

// One connection to one database file, opened only with the file's password. Every row written
// through it is on disk when the write returns, in the file itself: a copy of the file alone
// holds it.
class Database {
public:
    Database() = default;
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    enum class Access { ReadWrite, ReadOnly };

    // Raises FileNotFound, NotADatabase, FileLocked or WrongPassword (a file without a verifier
    // counts as a wrong password). An open connection is closed first. A read-only connection
    // never changes the file, not even its journal mode, and gives way to a writer sooner.
    void open(const QString& path, const QString& password, Access access = Access::ReadWrite);
    bool isOpen() const { return db_ != nullptr; }
    // Opened read-only, or the file cannot be written (SQLite then opens it read-only).
    bool isReadOnly() const;
    void close();
    const QString& path() const { return path_; }

    // Makes a new file from schema SQL (tables and any first rows) with the password's
    // verifier and the row counts. Refuses an existing path; leaves nothing behind on failure.
    static void create(const QString& path, const QString& password, const QString& schemaSql);

    // One statement prepared on this connection; see SqliteStatement. Raises an AppError
    // carrying errorNumber when the SQL does not prepare.
    SqliteStatement statement(const QString& sql, int errorNumber);

    // For the record sets and query results that work on this connection. The generation
    // changes with every open and close, so they can tell that their connection went away.
    sqlite3* handle() const { return db_; }
    quint64 generation() const { return generation_; }

private:
    static sqlite3* openFile(const QString& path, int flags);
    static void checkIsDatabase(sqlite3* db, const QString& path);
    static bool hasVerifier(sqlite3* db);
    static void useDurableWrites(sqlite3* db);
    static void runScript(sqlite3* db, const QString& sql);

    sqlite3* db_ = nullptr;
    QString path_;
    quint64 generation_ = 0;
};
