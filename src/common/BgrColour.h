#pragma once

#include <QColor>
#include <cstdint>

// Converts the 0xBBGGRR colour values used throughout the layouts into Qt colours.
class BgrColour {
public:
    static QColor toColor(std::uint32_t bgr);
    static std::uint32_t fromColor(const QColor& colour);
};
