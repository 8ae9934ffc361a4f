#pragma once

#include "common/ItemKind.h"

#include <QString>
#include <array>

struct TestRecord;

// The values one report block prints: the header, the item of each slot and the footer, as
// texts. The current test and a stored record both become one of these through their record.
struct ReportBlock {
    struct Item {
        // 0 (or any code outside 1 to 6) for a slot that takes no row.
        int kind = 0;
        QString first;
        QString second;
        QString time;
        QString applied;
        QString measured;
        QString verdict;
    };

    QString corporation;
    QString corporationNo;
    QString productName;
    QString productType;
    QString productNo;
    // "yyyy-mm-dd".
    QString testDate;
    std::array<Item, kSlotCount> items;
    QString testName;
    QString time;
    QString lineNo;
    // Whether a record read from a record file still matches its seal; empty for the current
    // test.
    QString sealMark;

    // The record's own values, with the time it was tested (for the current test, the clock's
    // when the record was taken).
    static ReportBlock ofRecord(const TestRecord& record);
};
