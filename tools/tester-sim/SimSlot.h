#pragma once

#include "common/ItemKind.h"

#include <QtGlobal>

// One item slot as the tester holds it: the eight bytes of its block in the parameter frame,
// with the per-kind meaning of each word, and its limits on the scale of the result readings.
class SimSlot {
public:
    SimSlot() = default;
    SimSlot(ItemKind kind, quint8 subByte, quint16 wordA, quint16 wordB, quint16 wordC);

    ItemKind kind() const { return kind_; }
    quint8 subByte() const { return subByte_; }
    bool isEmpty() const { return kind_ == ItemKind::None; }

    // The applied value of the result frame: current in A for Ground, voltage in V otherwise.
    quint16 setValue() const;
    // The item's test time in seconds.
    quint16 seconds() const;
    // The band a passing reading lies in, on the reading scale of the result frame (Ground
    // 0.1 mΩ, Insulation 0.1 MΩ, Withstand 0.01 mA, Leakage 0.001 mA, Power W, Startup 0.01 A).
    int lowestPassingReading() const;
    int highestPassingReading() const;

    bool operator==(const SimSlot&) const = default;

private:
    ItemKind kind_ = ItemKind::None;
    quint8 subByte_ = 0;
    quint16 wordA_ = 0;
    quint16 wordB_ = 0;
    quint16 wordC_ = 0;
};
