#pragma once

#include <QString>
#include <string_view>

struct pg_result;

// One result of the PostgreSQL server, owned for its whole life; values are read as texts.
class PgResult {
public:
    explicit PgResult(pg_result* result) : result_(result) {}
    ~PgResult();
    PgResult(PgResult&& other) noexcept;
    PgResult& operator=(PgResult&& other) noexcept;
    PgResult(const PgResult&) = delete;
    PgResult& operator=(const PgResult&) = delete;

    int rows() const;
    int columns() const;
    bool isNull(int row, int column) const;
    // The value as the server's text form, read as UTF-8.
    QString text(int row, int column) const;
    // The value's bytes as the server sent them (UTF-8), valid while the result lives.
    std::string_view bytes(int row, int column) const;
    QString name(int column) const;
    bool isBoolean(int column) const;
    // smallint, integer or bigint.
    bool isInteger(int column) const;
    // Rows an INSERT, UPDATE or DELETE touched.
    qint64 affected() const;

private:
    pg_result* result_;
};
