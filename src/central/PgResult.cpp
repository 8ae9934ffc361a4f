/*
 * Wraps one libpq result so that a single PgResult frees it. A move hands the pointer over and
 * leaves the source null. Every reader passes the row and column straight to libpq, so callers
 * keep them within rows() and columns().
 */
#include "central/PgResult.h"

#include <libpq-fe.h>
#include <utility>

PgResult::~PgResult() {
    PQclear(result_);
}

// The moved-from object keeps a null pointer, so its destructor does not free the result a second
// time.
PgResult::PgResult(PgResult&& other) noexcept : result_(std::exchange(other.result_, nullptr)) {}

PgResult& PgResult::operator=(PgResult&& other) noexcept {
    // Without the self-move guard, the result would be cleared and then taken back as a dangling
    // pointer.
    if (this != &other) {
        PQclear(result_);
        result_ = std::exchange(other.result_, nullptr);
    }
    return *this;
}

int PgResult::rows() const {
    return PQntuples(result_);
}

int PgResult::columns() const {
    return PQnfields(result_);
}

bool PgResult::isNull(int row, int column) const {
    return PQgetisnull(result_, row, column) != 0;
}

QString PgResult::text(int row, int column) const {
    // The explicit length comes from PQgetlength, so the text does not rely on finding a
    // terminating zero.
    return QString::fromUtf8(PQgetvalue(result_, row, column), PQgetlength(result_, row, column));
}

std::string_view PgResult::bytes(int row, int column) const {
    return {PQgetvalue(result_, row, column),
            static_cast<std::size_t>(PQgetlength(result_, row, column))};
}

qint64 PgResult::affected() const {
    // PQcmdTuples gives the count as digits, for example "3" gives 3; an empty text converts to 0.
    return QByteArray(PQcmdTuples(result_)).toLongLong();
}

QString PgResult::name(int column) const {
    return QString::fromUtf8(PQfname(result_, column));
}

bool PgResult::isBoolean(int column) const {
    constexpr Oid kBoolean = 16;
    return PQftype(result_, column) == kBoolean;
}

bool PgResult::isInteger(int column) const {
    constexpr Oid kBigint = 20;
    constexpr Oid kSmallint = 21;
    constexpr Oid kInteger = 23;
    const Oid type = PQftype(result_, column);
    return type == kSmallint || type == kInteger || type == kBigint;
}
