#include "query/CsvWriter.h"

#include "common/AppError.h"

#include <QIODevice>

namespace {
// Large enough that a write call costs nothing per row, small enough to stay flat.
constexpr size_t kFlushAt = 256 * 1024;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// What a spreadsheet takes for the start of a formula (a tab or CR may hide one behind it).
constexpr std::string_view kFormulaStarts = "=+-@\t\r";
} // namespace

CsvWriter::CsvWriter(QIODevice& out) : out_(out) {
    buffer_.reserve(kFlushAt + 4096);
    buffer_.append(kByteOrderMark);
}

void CsvWriter::field(std::string_view utf8) {
    if (rowStarted_) {
        buffer_.push_back(',');
    }
    rowStarted_ = true;
    const bool quoted = utf8.find_first_of(",\"\r\n") != std::string_view::npos;
    if (quoted) {
        buffer_.push_back('"');
    }
    if (!utf8.empty() && kFormulaStarts.find(utf8.front()) != std::string_view::npos) {
        buffer_.push_back('\'');
    }
    for (const char c : utf8) {
        if (c == '"') {
            buffer_.push_back('"');
        }
        buffer_.push_back(c);
    }
    if (quoted) {
        buffer_.push_back('"');
    }
}

void CsvWriter::field(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    field(std::string_view(utf8.constData(), size_t(utf8.size())));
}

void CsvWriter::endRow() {
    buffer_.append("\r\n");
    rowStarted_ = false;
    flushIfFull();
}

void CsvWriter::finish() {
    flush();
    if (failed_) {
        throw AppError(ErrorNumber::FileAccess, out_.errorString());
    }
}

void CsvWriter::flushIfFull() {
    if (buffer_.size() >= kFlushAt) {
        flush();
    }
}

void CsvWriter::flush() {
    if (!buffer_.empty() &&
        out_.write(buffer_.data(), qint64(buffer_.size())) != qint64(buffer_.size())) {
        failed_ = true;
    }
    buffer_.clear();
}
