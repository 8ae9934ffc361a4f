#pragma once

#include "common/ItemKind.h"

#include <QString>
#include <bitset>

// Which items the simulated tester lets fail: chosen by slot or by kind, every other item passes.
class FailurePlan {
public:
    // A comma-separated list of slots 1 to 6 and kind names ("ground", "insulation",
    // "withstand", "leakage", "power", "startup" or their Chinese names "接地" ... "启动").
    // Throws std::invalid_argument on an entry that is neither.
    static FailurePlan parse(const QString& list);

    void failSlot(int slotIndex) { slots_.set(static_cast<size_t>(slotIndex)); }
    void failKind(ItemKind kind) { kinds_.set(static_cast<size_t>(itemKindCode(kind))); }

    // slotIndex counts from 0, as in the result frames.
    bool fails(int slotIndex, ItemKind kind) const;

private:
    std::bitset<kSlotCount> slots_;
    std::bitset<kItemKindCodes> kinds_;
};
