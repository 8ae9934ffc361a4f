#pragma once

#include <QString>
#include <vector>

struct TestSnapshot;

// The 32 cells that a finished test adds to the workbook: product, barcode, date, clock,
// operator, the verdict over the slots in use, and four cells per slot.
class WorkbookRow {
public:
    static constexpr int kColumns = 32;

    // A slot of kind 0 gets an empty name cell and its three other cells stay empty. An item that
    // got no result in this test reads "未测" and fails the row's verdict.
    static std::vector<QString> cells(const TestSnapshot& test);
};
