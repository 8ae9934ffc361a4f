#pragma once

#include "common/AppError.h"

#include <QByteArray>

// A failure of the central database: the connection could not be made or went away, or the
// server refused a statement (its SQLSTATE code tells which).
class PgError : public AppError {
public:
    // Numbers as the operator quotes them: the connection, and a statement the server refused.
    static constexpr int kConnectionFailed = 3151;
    static constexpr int kStatementFailed = 3146;

    PgError(int number, const QString& description, QByteArray sqlState = {})
        : AppError(number, description), sqlState_(std::move(sqlState)) {}

    // Empty when the server gave no code (the connection broke).
    const QByteArray& sqlState() const { return sqlState_; }
    bool permissionDenied() const { return sqlState_ == "42501"; }
    // The server refused a value of the statement (a data exception, or a constraint the value
    // breaks), not the statement as such: the same statement with other values may go through.
    bool refusesValue() const { return sqlState_.startsWith("22") || sqlState_.startsWith("23"); }

private:
    QByteArray sqlState_;
};
