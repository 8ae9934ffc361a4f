#pragma once

#include <QString>
#include <cstdint>

// What the main window puts on result line `Slot` after a result frame: caption and background.
struct ResultLine {
    int Slot = 0;
    QString Text;
    std::uint32_t Colour = 0; // 0xBBGGRR

    friend bool operator==(const ResultLine&, const ResultLine&) = default;
};
