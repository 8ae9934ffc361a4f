/*
 * Owns one sqlite3_stmt from preparation to finalization and turns every SQLite failure into an
 * AppError that carries the number given at construction. A caller prepares, binds parameters,
 * steps through rows reading columns between steps, and may reset to reuse the statement. fail
 * reports SQLite's message and resets before it throws. A moved-from object holds a null
 * statement, which finalize accepts.
 */
#include "platform/SqliteStatement.h"

#include "common/AppError.h"

#include <sqlite3.h>
#include <utility>

SqliteStatement::SqliteStatement(sqlite3* db, const QString& sql, int errorNumber)
    : db_(db), errorNumber_(errorNumber) {
    const QByteArray text = sql.toUtf8();
    const char* tail = nullptr;
    // The persistent flag hints to SQLite that the statement will be kept and reused many times.
    if (sqlite3_prepare_v3(db_, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT,
                           &stmt_, &tail) != SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(db_));
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        throw AppError(errorNumber_, message);
    }
    // A null statement means the text held no SQL at all, and leftover non-blank text means a
    // second statement: "SELECT 1; SELECT 2" is refused, while "SELECT 1;" with trailing spaces
    // passes.
    if (stmt_ == nullptr || !QByteArray(tail).trimmed().isEmpty()) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        throw AppError(errorNumber_, QStringLiteral("语句必须是单独一条 SQL 语句。"));
    }
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(stmt_);
}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)), errorNumber_(other.errorNumber_) {
}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
    // Without this check, self-assignment would finalize the statement it is about to keep.
    if (this != &other) {
        sqlite3_finalize(stmt_);
        db_ = other.db_;
        stmt_ = std::exchange(other.stmt_, nullptr);
        errorNumber_ = other.errorNumber_;
    }
    return *this;
}

void SqliteStatement::bind(int index, const QVariant& value) {
    int rc = SQLITE_OK;
    // An invalid QVariant binds NULL, bool binds 0 or 1, integer types bind as 64-bit integers,
    // floating types as real, byte arrays as blob, and every other type as its string form.
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        rc = sqlite3_bind_null(stmt_, index);
        break;
    case QMetaType::Bool:
        rc = sqlite3_bind_int64(stmt_, index, value.toBool() ? 1 : 0);
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        rc = sqlite3_bind_int64(stmt_, index, value.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        rc = sqlite3_bind_double(stmt_, index, value.toDouble());
        break;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because the local array
        // ends with this case.
        rc = sqlite3_bind_blob64(stmt_, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                                 SQLITE_TRANSIENT);
        break;
    }
    default: {
        // An empty text stays an empty text: constData() of an empty array is "", never null.
        const QByteArray text = value.toString().toUtf8();
        rc = sqlite3_bind_text64(stmt_, index, text.constData(), sqlite3_uint64(text.size()),
                                 SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
    }
    }
    if (rc != SQLITE_OK) {
        fail();
    }
}

void SqliteStatement::bindAll(const QVariantList& values) {
    // Values must be given for every placeholder at once; a placeholder left out would otherwise
    // bind NULL without a word.
    if (values.size() != sqlite3_bind_parameter_count(stmt_)) {
        throw AppError(errorNumber_, QStringLiteral("参数个数与语句中的占位符个数不符。"));
    }
    for (int i = 0; i < values.size(); ++i) {
        bind(i + 1, values[i]);
    }
}

bool SqliteStatement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    // Any other code, such as busy, a constraint failure or an interruption, raises through fail.
    fail();
}

void SqliteStatement::reset() {
    // Clearing the bindings too means a reused statement never runs with the values of an earlier
    // call.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

int SqliteStatement::columnCount() const {
    return sqlite3_column_count(stmt_);
}

QVariant SqliteStatement::column(int index) const {
    // NULL gives an invalid QVariant. Text is decoded with its byte length, so embedded NUL
    // characters survive.
    switch (sqlite3_column_type(stmt_, index)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(stmt_, index)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt_, index));
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(stmt_, index)));
    }
    case SQLITE_BLOB:
        return QVariant(columnBlob(index));
    default:
        return QVariant();
    }
}

qint64 SqliteStatement::columnInt64(int index) const {
    // SQLite converts other storage classes to an integer; NULL reads as 0.
    return sqlite3_column_int64(stmt_, index);
}

QByteArray SqliteStatement::columnBlob(int index) const {
    // An empty blob gives a null pointer and zero bytes, which yields an empty array.
    const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt_, index));
    return QByteArray(data, sqlite3_column_bytes(stmt_, index));
}

std::string_view SqliteStatement::columnText(int index) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
    if (text == nullptr) {
        return {};
    }
    return {text, size_t(sqlite3_column_bytes(stmt_, index))};
}

// One call that takes the connection's lock per column instead of three: reading a million
// records column by column spends most of its time in those locks. The value is read on the
// statement's own thread before the next step, which is what makes the unlocked reads safe.
SqliteStatement::Stored SqliteStatement::columnStored(int index) const {
    sqlite3_value* value = sqlite3_column_value(stmt_, index);
    Stored stored;
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        stored.type = Stored::Type::Integer;
        stored.integer = sqlite3_value_int64(value);
        break;
    case SQLITE_FLOAT:
        stored.type = Stored::Type::Real;
        stored.real = sqlite3_value_double(value);
        break;
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
        stored.type =
            sqlite3_value_type(value) == SQLITE_TEXT ? Stored::Type::Text : Stored::Type::Blob;
        // Blob access returns a text's bytes as they are, with no conversion.
        const auto* data = static_cast<const char*>(sqlite3_value_blob(value));
        // Null data for a zero-length value leaves bytes empty.
        if (data != nullptr) {
            stored.bytes = {data, size_t(sqlite3_value_bytes(value))};
        }
        break;
    }
    default:
        break;
    }
    return stored;
}

bool SqliteStatement::isReadOnly() const {
    return sqlite3_stmt_readonly(stmt_) != 0;
}

void SqliteStatement::fail() const {
    // The message is taken before the reset, and the reset leaves the statement ready to run again
    // after the exception.
    const QString message = QString::fromUtf8(sqlite3_errmsg(db_));
    sqlite3_reset(stmt_);
    throw AppError(errorNumber_, message);
}
