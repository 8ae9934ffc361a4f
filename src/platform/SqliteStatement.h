#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

// One prepared SQLite statement owned for its whole life; values travel only as bound
// parameters, never as SQL text.
class SqliteStatement {
public:
    // Prepares one statement (outside platform/, through Database::statement); a failure (or text
    // after the first statement) raises an AppError carrying errorNumber, the number that callers
    // report for this statement's failures.
    SqliteStatement(sqlite3* db, const QString& sql, int errorNumber);
    ~SqliteStatement();
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Parameters are numbered from 1, as in SQL.
    void bind(int index, const QVariant& value);
    void bindAll(const QVariantList& values);

    // Runs to the next row: true while a row is there, false when the statement is done.
    bool step();
    // Back to the start with every parameter cleared, ready for the next use.
    void reset();

    int columnCount() const;
    QVariant column(int index) const;
    qint64 columnInt64(int index) const;
    QByteArray columnBlob(int index) const;
    // The column as UTF-8 text without a copy (a NULL is empty), valid until the next step.
    std::string_view columnText(int index) const;
    // A column's value as SQLite stores it, without conversion: its storage class, the number
    // of an integer or a real, the bytes of a text or a blob without a copy (valid until the
    // next step).
    struct Stored {
        enum class Type { Null, Integer, Real, Text, Blob };
        Type type = Type::Null;
        qint64 integer = 0;
        double real = 0;
        std::string_view bytes;
    };
    Stored columnStored(int index) const;

    bool isReadOnly() const;

private:
    [[noreturn]] void fail() const;

    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    int errorNumber_;
};
