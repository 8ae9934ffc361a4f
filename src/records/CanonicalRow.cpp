#include "records/CanonicalRow.h"

#include "common/AppError.h"
#include "platform/SqliteStatement.h"

#include <bit>
#include <limits>

void CanonicalRow::addNull() {
    bytes_.push_back('N');
}

void CanonicalRow::addInteger(qint64 value) {
    bytes_.push_back('I');
    addWord(static_cast<quint64>(value));
}

void CanonicalRow::addReal(double value) {
    bytes_.push_back('R');
    addWord(std::bit_cast<quint64>(value));
}

void CanonicalRow::addText(std::string_view text) {
    bytes_.push_back('T');
    addLength(text.size());
    bytes_.append(text);
}

void CanonicalRow::addBlob(std::string_view bytes) {
    bytes_.push_back('B');
    addLength(bytes.size());
    bytes_.append(bytes);
}

void CanonicalRow::addColumns(const SqliteStatement& row, int first, int count) {
    for (int column = first; column < first + count; ++column) {
        switch (row.columnStored(column)) {
        case SqliteStatement::Stored::Null:
            addNull();
            break;
        case SqliteStatement::Stored::Integer:
            addInteger(row.columnInt64(column));
            break;
        case SqliteStatement::Stored::Real:
            addReal(row.columnDouble(column));
            break;
        case SqliteStatement::Stored::Text:
            addText(row.columnBytes(column));
            break;
        case SqliteStatement::Stored::Blob:
            addBlob(row.columnBytes(column));
            break;
        }
    }
}

void CanonicalRow::addWord(quint64 value) {
    for (int shift = 56; shift >= 0; shift -= 8) {
        bytes_.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

// SQLite keeps a value below 2 GiB, so four bytes hold every length it can give.
void CanonicalRow::addLength(std::size_t length) {
    if (length > std::numeric_limits<quint32>::max()) {
        throw AppError(ErrorNumber::DatabaseQuery, QStringLiteral("记录中的值过长。"));
    }
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes_.push_back(static_cast<char>((length >> shift) & 0xFF));
    }
}
