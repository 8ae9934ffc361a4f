#pragma once

#include <QString>
#include <string>
#include <string_view>

class QIODevice;

// Writes comma-separated values as RFC 4180 has them, for spreadsheet programs: UTF-8 after a
// byte-order mark (without it they read the Chinese texts in the local code page), rows ended by
// CRLF, and a field quoted, its quotes doubled, only when it holds a comma, a quote or a line
// break. A field that a spreadsheet would run as a formula (one beginning with "=", "+", "-",
// "@", a tab or a carriage return: a barcode such as "=HYPERLINK(...)") gets a leading
// apostrophe, which shows it as the text it is. Rows stream through a small buffer, so the size
// of an export never shows in memory.
class CsvWriter {
public:
    // Writes the byte-order mark.
    explicit CsvWriter(QIODevice& out);

    void field(std::string_view utf8);
    void field(const QString& text);
    void endRow();
    // Writes what is still buffered. Raises AppError (FileAccess) when the device refused any
    // write since the start.
    void finish();

private:
    void flushIfFull();
    void flush();

    QIODevice& out_;
    std::string buffer_;
    bool rowStarted_ = false;
    bool failed_ = false;
};
