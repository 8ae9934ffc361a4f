#include "platform/Database.h"

#include "common/AppError.h"
#include "platform/PasswordVerifier.h"
#include "platform/RowCounts.h"
#include "platform/SqliteStatement.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace {
// Another connection of this program (the query window beside the main window) may hold the
// file for a moment; wait for it instead of failing.
constexpr int BusyTimeoutMs = 5000;
// A reader runs on the window thread; it waits out a writer's commit, which on a busy disk with
// every sync taken can last well over a second, but not a file that another program keeps locked.
constexpr int ReaderBusyTimeoutMs = 3000;

AppError notADatabase(const QString& path, const QString& detail) {
    return AppError(ErrorNumber::NotADatabase,
                    QStringLiteral("“%1”不是可识别的数据库文件（%2）。").arg(path, detail));
}
} // namespace

Database::~Database() {
    close();
}

void Database::open(const QString& path, const QString& password, Access access) {
    close();
    const QFileInfo file(path);
    if (!file.exists() || file.isDir()) {
        throw AppError(ErrorNumber::FileNotFound, QStringLiteral("找不到文件“%1”。").arg(path));
    }
    if (file.size() == 0) {
        throw notADatabase(path, QStringLiteral("文件为空"));
    }
    const bool readOnly = access == Access::ReadOnly;
    sqlite3* db = openFile(path, readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE);
    try {
        checkIsDatabase(db, path);
        if (!hasVerifier(db) || !PasswordVerifier::matches(db, password)) {
            throw AppError(ErrorNumber::WrongPassword,
                           QStringLiteral("数据库密码无效：“%1”。").arg(path));
        }
        if (!readOnly) {
            useDurableWrites(db);
        }
    } catch (...) {
        sqlite3_close_v2(db);
        throw;
    }
    db_ = db;
    path_ = path;
    ++generation_;
}

bool Database::isReadOnly() const {
    return db_ != nullptr && sqlite3_db_readonly(db_, "main") == 1;
}

void Database::close() {
    if (db_ == nullptr) {
        return;
    }
    // Record sets still alive keep their statements; the connection goes when they do.
    sqlite3_close_v2(db_);
    db_ = nullptr;
    path_.clear();
    ++generation_;
}

SqliteStatement Database::statement(const QString& sql, int errorNumber) {
    return SqliteStatement(db_, sql, errorNumber);
}

void Database::create(const QString& path, const QString& password, const QString& schemaSql) {
    if (QFileInfo::exists(path)) {
        throw AppError(ErrorNumber::FileAccess, QStringLiteral("文件“%1”已经存在。").arg(path));
    }
    sqlite3* db = openFile(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    try {
        runScript(db, QStringLiteral("BEGIN IMMEDIATE;"));
        runScript(db, schemaSql);
        PasswordVerifier::store(db, password);
        RowCounts::install(db);
        runScript(db, QStringLiteral("COMMIT;"));
    } catch (...) {
        sqlite3_close_v2(db);
        QFile::remove(path);
        QFile::remove(path + QLatin1String("-journal"));
        throw;
    }
    sqlite3_close_v2(db);
}

sqlite3* Database::openFile(const QString& path, int flags) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString detail = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        throw notADatabase(path, detail);
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db,
                         (flags & SQLITE_OPEN_READONLY) != 0 ? ReaderBusyTimeoutMs : BusyTimeoutMs);
    return db;
}

void Database::checkIsDatabase(sqlite3* db, const QString& path) {
    // SQLite reads the header only when the first statement runs.
    const int rc =
        sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
    if ((rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED) {
        throw AppError(ErrorNumber::FileLocked,
                       QStringLiteral("文件“%1”正被其他程序独占使用，请稍后再试。").arg(path));
    }
    if (rc != SQLITE_OK) {
        throw notADatabase(path, QString::fromUtf8(sqlite3_errmsg(db)));
    }
}

bool Database::hasVerifier(sqlite3* db) {
    SqliteStatement find(
        db, QStringLiteral("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?"),
        ErrorNumber::NotADatabase);
    find.bind(1, QString::fromLatin1(PasswordVerifier::TableName));
    return find.step();
}

void Database::useDurableWrites(sqlite3* db) {
    // Operators copy a record file by itself, so every committed row must be in the file itself,
    // never in a write-ahead log beside it: a rollback journal lives only while a write runs.
    // EXTRA also syncs the folder once the journal is deleted; without that a power cut can bring
    // the journal back and roll the stored row away. A file on read-only media keeps its mode.
    sqlite3_exec(db, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
    runScript(db, QStringLiteral("PRAGMA synchronous = EXTRA;"));
}

void Database::runScript(sqlite3* db, const QString& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        const QString text = QString::fromUtf8(message ? message : sqlite3_errmsg(db));
        sqlite3_free(message);
        throw AppError(ErrorNumber::DatabaseWrite, text);
    }
}
