#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <expat.h>

// Streams a worksheet's XML once and finds what an append needs: where new rows go (right after
// the last row that holds a cell, in front of any rows that only carry formatting, or in place of
// an empty-element sheetData tag), the stale <dimension> element, the namespace prefix the sheet
// uses, and the number of the last row that holds a cell.
class SheetScanner {
public:
    // Row numbers above this (far beyond the last row of any sheet) are read as this one.
    static constexpr qint64 kRowCeiling = 0xFFFFFFFF;

    SheetScanner();
    ~SheetScanner();
    SheetScanner(const SheetScanner&) = delete;
    SheetScanner& operator=(const SheetScanner&) = delete;

    // Raises FileAccess when the text is not well-formed or holds a second row data element.
    void feed(QByteArrayView piece);
    // Raises FileAccess when the sheet has no row data element.
    void finish();

    // Byte positions in the sheet's text: the text before usedRowsEnd() is kept in front of new
    // rows, the text from tailStart() on behind them. The two differ only for an empty-element
    // sheetData tag, which lies between them.
    qint64 usedRowsEnd() const { return usedRowsEnd_; }
    qint64 tailStart() const { return tailStart_; }
    bool rowDataWasEmptyTag() const { return emptyTag_; }
    qint64 dimensionStart() const { return dimensionStart_; }
    qint64 dimensionEnd() const { return dimensionEnd_; }
    // "" or e.g. "x:", as written before the element names of the sheet.
    const QByteArray& prefix() const { return prefix_; }
    // 0 for a sheet without cells.
    qint64 lastRow() const { return lastRow_; }

private:
    static void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attributes);
    static void XMLCALL onEnd(void* data, const XML_Char* name);
    void start(const QByteArray& local, const XML_Char** attributes);
    void end(const QByteArray& local);
    QByteArray currentTag() const;

    XML_Parser parser_;
    int depth_ = 0;
    bool inRowData_ = false;
    qint64 currentRow_ = 0;
    bool rowHasCell_ = false;
    qint64 lastRow_ = 0;
    qint64 rowDataStart_ = -1;
    qint64 rowDataStartLength_ = 0;
    qint64 lastUsedRowEnd_ = -1;
    qint64 usedRowsEnd_ = -1;
    qint64 tailStart_ = -1;
    bool emptyTag_ = false;
    qint64 dimensionStart_ = -1;
    qint64 dimensionStartLength_ = 0;
    qint64 dimensionEnd_ = -1;
    QByteArray prefix_;
    bool secondRowData_ = false;
};
