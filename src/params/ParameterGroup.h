#pragma once

#include "common/ItemKind.h"

#include <QString>
#include <array>

// One parameter group as the operator edits it: frequency, what a failed item does, and six
// slots whose parameters are kept as the texts entered ("20.50", not 20.5).
struct ParameterGroup {
    struct Slot {
        ItemKind kind = ItemKind::None;
        QString first;
        QString second;
        // The mode entry for Withstand and Leakage, the third text for Power and Startup.
        QString third;
        QString time;

        friend bool operator==(const Slot&, const Slot&) = default;
    };

    int number = 1;
    bool fiftyHertz = true;
    bool continues = true;
    std::array<Slot, kSlotCount> items{};

    friend bool operator==(const ParameterGroup&, const ParameterGroup&) = default;
};
