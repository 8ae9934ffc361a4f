/*
 * Appends each value to one growing string as its tag and bytes. addColumns reads each column's
 * stored type from the statement and picks the matching add method, so the bytes follow the
 * columns in the order asked for.
 */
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
    // The cast keeps the bit pattern, so -1 becomes eight 0xFF bytes.
    addWord(static_cast<quint64>(value));
}

void CanonicalRow::addReal(double value) {
    bytes_.push_back('R');
    // bit_cast keeps the exact bits, so 0.0 and -0.0 give different bytes.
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
    using Type = SqliteStatement::Stored::Type;
    for (int column = first; column < first + count; ++column) {
        const SqliteStatement::Stored value = row.columnStored(column);
        switch (value.type) {
        case Type::Null:
            addNull();
            break;
        case Type::Integer:
            addInteger(value.integer);
            break;
        case Type::Real:
            addReal(value.real);
            break;
        case Type::Text:
            addText(value.bytes);
            break;
        case Type::Blob:
            addBlob(value.bytes);
            break;
        }
    }
}

void CanonicalRow::addWord(quint64 value) {
    char word[8];
    for (int i = 0; i < 8; ++i) {
        // When i is 0 the shift takes bits 56 to 63, so the most significant byte comes first: 258
        // ends in the bytes 01 02.
        word[i] = static_cast<char>((value >> (56 - 8 * i)) & 0xFF);
    }
    bytes_.append(word, sizeof word);
}

// SQLite keeps a value below 2 GiB, so four bytes hold every length it can give.
void CanonicalRow::addLength(std::size_t length) {
    if (length > std::numeric_limits<quint32>::max()) {
        throw AppError(ErrorNumber::DatabaseQuery, QStringLiteral("记录中的值过长。"));
    }
    const char word[4] = {
        static_cast<char>((length >> 24) & 0xFF), static_cast<char>((length >> 16) & 0xFF),
        static_cast<char>((length >> 8) & 0xFF), static_cast<char>(length & 0xFF)};
    bytes_.append(word, sizeof word);
}
