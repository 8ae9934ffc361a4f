#pragma once

#include "SimSlot.h"

// Plausible measured values for an item: a passing one well inside the slot's limits, a failing
// one beyond them, both on the reading scale of the result frame.
class ItemReading {
public:
    static quint16 passing(const SimSlot& slot);
    static quint16 failing(const SimSlot& slot);
};
