#include "ItemReading.h"

#include <algorithm>

namespace {
constexpr int kHighestReading = 0xFFFF;
// 1000 MΩ and more is shown as ">1000MΩ"; a good insulation reads there or far above its limit.
constexpr int kInsulationOverRange = 10001;
constexpr int kInsulationHeadroom = 50;

quint16 clamped(int reading) {
    return static_cast<quint16>(std::clamp(reading, 0, kHighestReading));
}

// Just beyond an upper limit, so that the failure is visible in the reading as well.
int overUpperLimit(int limit) {
    return limit + std::max(limit / 5, 1);
}
} // namespace

quint16 ItemReading::passing(const SimSlot& slot) {
    const int low = slot.lowestPassingReading();
    const int high = slot.highestPassingReading();
    switch (slot.kind()) {
    case ItemKind::Ground:
        return clamped(high * 2 / 5);
    case ItemKind::Insulation:
        return clamped(std::min(std::max(low, 1) * kInsulationHeadroom, kInsulationOverRange));
    case ItemKind::Withstand:
        return clamped(high * 3 / 10);
    case ItemKind::Leakage:
        return clamped(high / 5);
    case ItemKind::Power:
    case ItemKind::Startup:
        return clamped((low + high) / 2);
    default:
        return 0;
    }
}

quint16 ItemReading::failing(const SimSlot& slot) {
    switch (slot.kind()) {
    case ItemKind::Insulation:
        return clamped(slot.lowestPassingReading() / 2);
    case ItemKind::Ground:
    case ItemKind::Withstand:
    case ItemKind::Leakage:
    case ItemKind::Power:
    case ItemKind::Startup:
        return clamped(overUpperLimit(slot.highestPassingReading()));
    default:
        return 0;
    }
}
