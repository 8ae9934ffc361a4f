#include "xlsx/SheetScanner.h"

#include "common/AppError.h"

#include <algorithm>

namespace {
constexpr char kSeparator = '\x01';

QByteArray localName(const XML_Char* name) {
    const QByteArray full(name);
    const qsizetype split = full.lastIndexOf(kSeparator);
    return split < 0 ? full : full.mid(split + 1);
}

AppError badSheet(const QString& detail) {
    return AppError(ErrorNumber::FileAccess,
                    QStringLiteral("工作簿的第一个工作表无法读取（%1）。").arg(detail));
}

// Digits at the end of a cell or row reference ("AB12" -> 12, "7" -> 7); 0 when there are none.
// A number beyond any sheet holds at the ceiling, however many digits it has, so that it still
// counts as the last row and rows counted on from it cannot overflow.
qint64 rowNumberOf(const QByteArray& reference) {
    qsizetype digits = reference.size();
    while (digits > 0 && reference.at(digits - 1) >= '0' && reference.at(digits - 1) <= '9') {
        --digits;
    }
    qint64 number = 0;
    for (qsizetype at = digits; at < reference.size() && number < SheetScanner::kRowCeiling; ++at) {
        number = number * 10 + (reference.at(at) - '0');
    }
    return std::min(number, SheetScanner::kRowCeiling);
}
} // namespace

SheetScanner::SheetScanner() : parser_(XML_ParserCreateNS(nullptr, kSeparator)) {
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, onStart, onEnd);
}

SheetScanner::~SheetScanner() {
    XML_ParserFree(parser_);
}

void SheetScanner::feed(QByteArrayView piece) {
    if (XML_Parse(parser_, piece.data(), static_cast<int>(piece.size()), 0) != XML_STATUS_OK) {
        throw badSheet(secondRowData_
                           ? QStringLiteral("多个sheetData")
                           : QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(parser_))));
    }
}

void SheetScanner::finish() {
    if (XML_Parse(parser_, nullptr, 0, 1) != XML_STATUS_OK) {
        throw badSheet(QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(parser_))));
    }
    if (usedRowsEnd_ < 0) {
        throw badSheet(QStringLiteral("没有sheetData"));
    }
}

void XMLCALL SheetScanner::onStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    static_cast<SheetScanner*>(data)->start(localName(name), attributes);
}

void XMLCALL SheetScanner::onEnd(void* data, const XML_Char* name) {
    static_cast<SheetScanner*>(data)->end(localName(name));
}

QByteArray SheetScanner::currentTag() const {
    int offset = 0;
    int size = 0;
    const char* context = XML_GetInputContext(parser_, &offset, &size);
    const int count = XML_GetCurrentByteCount(parser_);
    if (context == nullptr || offset + count > size) {
        return {};
    }
    return QByteArray(context + offset, count);
}

void SheetScanner::start(const QByteArray& local, const XML_Char** attributes) {
    ++depth_;
    if (depth_ == 2 && local == "dimension") {
        dimensionStart_ = XML_GetCurrentByteIndex(parser_);
        dimensionStartLength_ = XML_GetCurrentByteCount(parser_);
    } else if (depth_ == 2 && local == "sheetData" && rowDataStart_ >= 0) {
        // A worksheet has one row data element: the rows of a second one would share their
        // numbers with the rows appended to the first.
        secondRowData_ = true;
        XML_StopParser(parser_, XML_FALSE);
    } else if (depth_ == 2 && local == "sheetData") {
        rowDataStart_ = XML_GetCurrentByteIndex(parser_);
        rowDataStartLength_ = XML_GetCurrentByteCount(parser_);
        const QByteArray tag = currentTag();
        const qsizetype at = tag.indexOf("sheetData");
        prefix_ = at > 1 ? tag.mid(1, at - 1) : QByteArray();
        inRowData_ = true;
        lastUsedRowEnd_ = rowDataStart_ + rowDataStartLength_;
    } else if (inRowData_ && depth_ == 3 && local == "row") {
        // Counted never below the row reader's count, so that an append never takes a number
        // the reader gives a row already: a row without a number, or with an empty one, follows
        // the one before, and blanks around a number are not part of it.
        qint64 number = currentRow_ + 1;
        for (int i = 0; attributes[i] != nullptr; i += 2) {
            const QByteArray reference = QByteArray(attributes[i + 1]).trimmed();
            if (QByteArray(attributes[i]) == "r" && !reference.isEmpty()) {
                number = rowNumberOf(reference);
            }
        }
        currentRow_ = number;
        rowHasCell_ = false;
    } else if (inRowData_ && depth_ == 4 && local == "c") {
        rowHasCell_ = true;
    }
}

void SheetScanner::end(const QByteArray& local) {
    if (depth_ == 2 && local == "dimension") {
        const int count = XML_GetCurrentByteCount(parser_);
        dimensionEnd_ = count == 0 ? dimensionStart_ + dimensionStartLength_
                                   : XML_GetCurrentByteIndex(parser_) + count;
    } else if (depth_ == 2 && local == "sheetData" && inRowData_) {
        inRowData_ = false;
        emptyTag_ = XML_GetCurrentByteCount(parser_) == 0;
        usedRowsEnd_ = emptyTag_ ? rowDataStart_ : lastUsedRowEnd_;
        tailStart_ = emptyTag_ ? rowDataStart_ + rowDataStartLength_ : lastUsedRowEnd_;
    } else if (inRowData_ && depth_ == 3 && local == "row" && rowHasCell_) {
        lastRow_ = std::max(lastRow_, currentRow_);
        lastUsedRowEnd_ = XML_GetCurrentByteIndex(parser_) + XML_GetCurrentByteCount(parser_);
    }
    --depth_;
}
