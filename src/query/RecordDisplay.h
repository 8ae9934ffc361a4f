#pragma once

#include "common/ItemKind.h"
#include "records/TestRecord.h"

#include <QString>
#include <array>
#include <cstdint>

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
    // Beside the record: whether its seal holds, in green, in red when it does not, in grey
    // without a seal (0xBBGGRR).
    QString sealMark;
    std::uint32_t sealColour = kUnsealedColour;
    static constexpr std::uint32_t kUnsealedColour = 0x808080;
    std::array<std::array<QString, kRowLabels>, kSlotCount> rows{};

    static RecordDisplay of(const TestRecord& record);
};
