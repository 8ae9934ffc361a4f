#pragma once

#include "common/ItemKind.h"

#include <QString>
#include <array>

class RecordSet;
struct TestSnapshot;

// One item of a record as the transfer text shows it: the kind, the texts of its line and its
// verdict.
struct TransferItem {
    int kind = 0;
    QString condition;
    QString second;
    QString third;
    QString measured;
    QString time;
    bool passed = true;
};

// The values of one record block of the transfer text: the fifteen header values as the pending
// table stores them, and the six slots.
struct TransferRecord {
    // The header lines in their order; each names the pending column it comes from.
    enum Header {
        MainId,
        Corporation,
        CorporationNo,
        TestDate,
        TestTime,
        ProductName,
        ProductType,
        ProductNo,
        TestName,
        LineNo,
        OrderNo,
        CheckNo,
        BlockNum,
        SamplePro,
        SampleNum,
        HeaderCount
    };

    std::array<QString, HeaderCount> header;
    std::array<TransferItem, kSlotCount> items;

    // The record's verdict: every slot passed, whatever its kind.
    bool allPassed() const;

    // Everything from the pending table's current row; items by position. Raises the record
    // set's errors (no current row, a missing column).
    static TransferRecord fromPendingRow(const RecordSet& pending);
    // The header from the pending row just appended for the test, the items from its slots.
    static TransferRecord fromQueuedTest(const RecordSet& pending, const TestSnapshot& test);

    static const char* columnOf(Header line);

private:
    static TransferRecord headerOf(const RecordSet& pending);
};
