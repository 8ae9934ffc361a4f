#pragma once

#include <QString>
#include <vector>

struct TestRecord;

// The 32 cells that a finished test adds to the workbook: product, barcode, date, clock,
// operator, the record's verdict, and four cells per slot.
class WorkbookRow {
public:
    static constexpr int kColumns = 32;

    // A slot without an item gets an empty name cell and its three other cells stay empty. An
    // item that got no result in its test reads "未测".
    static std::vector<QString> cells(const TestRecord& test);
};
