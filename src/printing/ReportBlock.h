#pragma once

#include "common/ItemKind.h"

#include <QString>
#include <array>

struct StoredRecord;
struct TestSnapshot;

// The values one report block prints: the header, the item of each slot and the footer, as
// texts. The current test and a stored record both become one of these.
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

    // The main window's information and slots; the time is the clock's as the snapshot holds it.
    static ReportBlock ofCurrentTest(const TestSnapshot& test);
    // The record's own values, with the time it was tested.
    static ReportBlock ofRecord(const StoredRecord& record);
};
