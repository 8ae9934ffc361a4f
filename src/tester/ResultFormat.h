#pragma once

#include "common/ItemKind.h"

#include <QString>
#include <cstdint>
#include <optional>

// The texts and colours of a result line: the applied value, the reading in each kind's scale
// and rounding, the time, and the background of each kind. Values are those of a frame (0 to
// 65535); every number is formatted with integer arithmetic, so no rounding error of floating
// point can move a half.
class ResultFormat {
public:
    // The result area's own background, also the colour of an empty slot's line.
    static constexpr std::uint32_t kResultAreaColour = 0xEEEB98;

    static QString nameText(ItemKind kind);
    static QString setText(ItemKind kind, qint32 setValue);
    static QString readingText(ItemKind kind, qint32 reading);
    static QString timeText(qint32 seconds);
    static QString passMark(bool passed);

    // Background of a line by kind code; nothing for a code above 6 (the line keeps its colour).
    static std::optional<std::uint32_t> kindColour(int kindCode);

private:
    static QString groundReading(qint32 reading);
    static QString insulationReading(qint32 reading);
    static QString leakageReading(qint32 reading);
    static QString tenthsRoundedToWhole(qint32 reading);
    static QString fixedPoint(qint32 value, int decimals);
    static qint32 roundHalfToEven(qint32 value, qint32 divisor);
};
