#pragma once

#include "common/ItemKind.h"
#include "records/TestRecord.h"

#include <QString>
#include <array>

// What the record browser shows of one record: the four header values and, for each slot, the
// eight labels of its row (item name, first, second and third parameter, time, applied value,
// measured value, verdict). An empty slot leaves its row empty; the rows below stay in place.
struct RecordDisplay {
    static constexpr int kRowLabels = 8;
    enum RowLabel { Name, First, Second, Third, Time, Output, Measured, Verdict };

    QString productName;
    QString productType;
    QString productNo;
    QString testDate;
    // Beside the record: whether its seal holds.
    QString sealMark;
    std::array<std::array<QString, kRowLabels>, kSlotCount> rows{};

    static RecordDisplay of(const TestRecord& record);
};
