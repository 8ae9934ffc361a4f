/*
 * Unpacks and packs 0xBBGGRR values: red sits in the low byte and blue in the third, and the top
 * byte and alpha are ignored.
 */
#include "common/BgrColour.h"

QColor BgrColour::toColor(std::uint32_t bgr) {
    // For example, 0x0000FF gives pure red.
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}

std::uint32_t BgrColour::fromColor(const QColor& colour) {
    return static_cast<std::uint32_t>(colour.red()) |
           (static_cast<std::uint32_t>(colour.green()) << 8) |
           (static_cast<std::uint32_t>(colour.blue()) << 16);
}
