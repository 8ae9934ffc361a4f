#pragma once

#include <QtGlobal>
#include <string>
#include <string_view>

class SqliteStatement;

// One stored row of table `record` in the one byte form its seal is computed over. Each column,
// in the table's order, is a tag byte and its value:
//   'N'  NULL (nothing follows, so a NULL never reads as an empty text)
//   'I'  an integer: 8 bytes, two's complement, big-endian
//   'R'  a real: the 8 bytes of its IEEE 754 double, big-endian
//   'T'  a text: its length in bytes (4 bytes, big-endian), then its UTF-8 bytes as stored
//   'B'  a blob: its length (4 bytes, big-endian), then its bytes
// The values are taken as SQLite stores them, never converted: a verdict stored as the integer 1
// and one rewritten as the text "1" are different rows.
class CanonicalRow {
public:
    void clear() { bytes_.clear(); }
    void addNull();
    void addInteger(qint64 value);
    void addReal(double value);
    void addText(std::string_view text);
    void addBlob(std::string_view bytes);
    // Columns first to first + count - 1 of the row a statement stands on.
    void addColumns(const SqliteStatement& row, int first, int count);

    std::string_view bytes() const { return bytes_; }

private:
    void addWord(quint64 value);
    void addLength(std::size_t length);

    std::string bytes_;
};
