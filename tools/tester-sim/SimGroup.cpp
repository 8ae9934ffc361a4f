/*
 * Decodes a 51-byte parameter frame into a group. Length and checksum are checked first; then come
 * the six 8-byte slot blocks and the mode byte at index 49, which holds the continue and 50 Hz
 * flags. Each problem throws std::invalid_argument, so no partial group is returned. The built-in
 * default goes through the same decoding as a downloaded frame.
 */
#include "SimGroup.h"

#include <numeric>
#include <stdexcept>
#include <string>

namespace {
constexpr qsizetype kModeByteIndex = 49;
constexpr qsizetype kChecksumIndex = 50;
constexpr quint8 kContinueBit = 0x04;
constexpr quint8 kFiftyHertzBit = 0x01;

quint8 byteAt(const QByteArray& frame, qsizetype index) {
    return static_cast<quint8>(frame.at(index));
}

// Little-endian, low byte first: 0xF4 then 0x01 gives 0x01F4, which is 500.
quint16 wordAt(const QByteArray& frame, qsizetype index) {
    return static_cast<quint16>(byteAt(frame, index) | (byteAt(frame, index + 1) << 8));
}

SimSlot slotFromBlock(const QByteArray& frame, int slotIndex) {
    // Slot 0 starts at byte 0 and slot 5 at byte 40; each block is a kind code, the sub byte, then
    // three little-endian words at +2, +4 and +6.
    const qsizetype base = slotIndex * SimGroup::kSlotBlockBytes;
    const int code = byteAt(frame, base);
    const auto kind = itemKindFromCode(code);
    if (!kind) {
        throw std::invalid_argument("kind code " + std::to_string(code) + " in slot " +
                                    std::to_string(slotIndex + 1));
    }
    return SimSlot(*kind, byteAt(frame, base + 1), wordAt(frame, base + 2), wordAt(frame, base + 4),
                   wordAt(frame, base + 6));
}
} // namespace

quint8 SimGroup::checksumOf(const QByteArray& frame) {
    // Sums at most the first 50 bytes, leaving out the checksum byte itself; the cast keeps the
    // sum modulo 256, so bytes summing to 300 give 44.
    const auto end = frame.cbegin() + std::min(frame.size(), kChecksumIndex);
    return static_cast<quint8>(std::accumulate(frame.cbegin(), end, 0u, [](unsigned sum, char b) {
        return sum + static_cast<quint8>(b);
    }));
}

SimGroup SimGroup::fromFrame(const QByteArray& frame) {
    if (frame.size() != kFrameBytes) {
        throw std::invalid_argument("frame of " + std::to_string(frame.size()) +
                                    " bytes, expected 51");
    }
    const quint8 expected = checksumOf(frame);
    if (byteAt(frame, kChecksumIndex) != expected) {
        throw std::invalid_argument("bad checksum " +
                                    std::to_string(byteAt(frame, kChecksumIndex)) + ", expected " +
                                    std::to_string(expected));
    }
    SimGroup group;
    for (int i = 0; i < kSlotCount; ++i) {
        group.slots_.at(static_cast<size_t>(i)) = slotFromBlock(frame, i);
    }
    const quint8 mode = byteAt(frame, kModeByteIndex);
    // Both flags are separate bits of the same byte; for example, mode 0x05 sets both and mode
    // 0x01 means 50 Hz and stop after a failed item.
    group.continueAfterFail_ = (mode & kContinueBit) != 0;
    group.fiftyHertz_ = (mode & kFiftyHertzBit) != 0;
    return group;
}

SimGroup SimGroup::builtInDefault() {
    // The frame the parameter window sends for that group.
    static const unsigned char defaultFrame[kFrameBytes] = {
        0x01, 0x00, 0x19, 0x00, 0xF4, 0x01, 0x02, 0x00, 0x02, 0x00, 0xE8, 0x03, 0x01,
        0x00, 0x02, 0x00, 0x03, 0x43, 0xDC, 0x05, 0xCD, 0x00, 0x02, 0x00, 0x04, 0x44,
        0xDC, 0x00, 0x02, 0x08, 0x02, 0x00, 0x05, 0xDC, 0xE8, 0x03, 0x04, 0x00, 0x70,
        0x17, 0x06, 0xDC, 0x0A, 0x00, 0x04, 0x00, 0xC8, 0x00, 0x00, 0x0D, 0x43};
    // Decoded with fromFrame, so the table must pass the same length and checksum checks as a
    // downloaded frame.
    return fromFrame(QByteArray(reinterpret_cast<const char*>(defaultFrame), kFrameBytes));
}
