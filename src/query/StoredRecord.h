#pragma once

#include "common/ItemKind.h"

#include <QString>
#include <array>

// One test record as the query window shows and prints it, whatever source it was read from.
struct StoredRecord {
    // One item group: the slot's kind code (0 for an empty slot), its readings and parameters.
    struct Item {
        int kind = 0;
        QString output;
        QString measured;
        bool passed = false;
        QString time;
        QString first;
        QString second;
        QString third;

        // The item got a result in its test; one the test stopped before has no verdict. The
        // rule is the record writer's, so every output reads a stored item alike.
        bool tested() const;
    };

    // The record key.
    QString mainId;
    QString corporation;
    QString corporationNo;
    // Eight digits "yyyymmdd" as stored.
    QString testDate;
    QString testTime;
    QString productName;
    QString productType;
    QString productNo;
    QString productBarcode;
    QString testName;
    QString lineNo;
    std::array<Item, kSlotCount> items;
};
