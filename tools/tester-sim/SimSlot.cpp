/*
 * Reads one slot's sub byte and three words according to its kind, giving the applied value, the
 * test time and the passing band on the reading scale. Limit words are multiplied by 10 to reach
 * that scale, except for Power, whose words are used as they stand.
 */
#include "SimSlot.h"

#include <algorithm>

namespace {
constexpr int kHighestReading = 0xFFFF;
// The limits arrive one decimal coarser than the readings are reported.
constexpr int kLimitToReading = 10;
} // namespace

SimSlot::SimSlot(ItemKind kind, quint8 subByte, quint16 wordA, quint16 wordB, quint16 wordC)
    : kind_(kind), subByte_(subByte), wordA_(wordA), wordB_(wordB), wordC_(wordC) {}

// Power and Startup carry the applied value in the sub byte; the other kinds carry it in the first
// word.
quint16 SimSlot::setValue() const {
    switch (kind_) {
    case ItemKind::Power:
    case ItemKind::Startup:
        return subByte_;
    default:
        return wordA_;
    }
}

// An empty slot has no test time, whatever its words hold.
quint16 SimSlot::seconds() const {
    switch (kind_) {
    case ItemKind::None:
        return 0;
    case ItemKind::Power:
    case ItemKind::Startup:
        return wordB_;
    default:
        return wordC_;
    }
}

int SimSlot::lowestPassingReading() const {
    switch (kind_) {
    case ItemKind::Insulation:
        return wordB_ * kLimitToReading;
    case ItemKind::Power:
        // The two limit words may be in either order; words 100 and 40 give the band 40 to 100.
        return std::min(wordA_, wordC_);
    case ItemKind::Startup:
        return std::min(wordA_, wordC_) * kLimitToReading;
    default:
        return 0;
    }
}

int SimSlot::highestPassingReading() const {
    switch (kind_) {
    case ItemKind::Ground:
    case ItemKind::Withstand:
    case ItemKind::Leakage:
        // Capped so the limit fits a 16-bit reading: a limit word of 500 gives 5000, while 7000
        // gives 65535 instead of 70000.
        return std::min(wordB_ * kLimitToReading, kHighestReading);
    case ItemKind::Power:
        return std::max(wordA_, wordC_);
    case ItemKind::Startup:
        return std::min(std::max(wordA_, wordC_) * kLimitToReading, kHighestReading);
    default:
        // Kinds without an upper limit, Insulation and an empty slot, reach to the top of the
        // reading scale.
        return kHighestReading;
    }
}
