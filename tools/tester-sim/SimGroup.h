#pragma once

#include "SimSlot.h"

#include <QByteArray>
#include <array>

// The parameter group the tester runs: six slots, mains frequency and whether the sequence goes
// on after a failed item. It comes from a 51-byte parameter frame, the way the PC downloads it.
class SimGroup {
public:
    static constexpr qsizetype kFrameBytes = 51;
    static constexpr qsizetype kSlotBlockBytes = 8;

    // Decodes a parameter frame; throws std::invalid_argument naming what is wrong (length,
    // checksum, a kind code above 6) so that the caller can keep its group and say why.
    static SimGroup fromFrame(const QByteArray& frame);
    // Group 1 as the settings database ships it: the six kinds with their defaults, 50 Hz,
    // continue after a failed item.
    static SimGroup builtInDefault();

    // The checksum the frame should carry: the sum of its first 50 bytes, modulo 256.
    static quint8 checksumOf(const QByteArray& frame);

    const SimSlot& slot(int index) const { return slots_.at(static_cast<size_t>(index)); }
    bool fiftyHertz() const { return fiftyHertz_; }
    bool continueAfterFail() const { return continueAfterFail_; }

    bool operator==(const SimGroup&) const = default;

private:
    std::array<SimSlot, kSlotCount> slots_{};
    bool fiftyHertz_ = true;
    bool continueAfterFail_ = true;
};
