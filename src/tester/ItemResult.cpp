/*
 * Decodes a tester result frame from fixed byte positions: the slot at byte 2, the fail byte at 3,
 * the kind at 4, and three little-endian 16-bit words from byte 6 on. The verdict compares the
 * fail byte with two to the power of the slot.
 */
#include "tester/ItemResult.h"

namespace {

int byteAt(const QByteArray& frame, qsizetype index) {
    return static_cast<unsigned char>(frame.at(index));
}

// Little-endian: bytes 0x34 then 0x12 give 0x1234, which is 4660; the result lies in 0 to 65535.
qint32 wordAt(const QByteArray& frame, qsizetype lowIndex) {
    return byteAt(frame, lowIndex) + 256 * byteAt(frame, lowIndex + 1);
}

} // namespace

std::optional<ItemResult> ItemResult::decode(const QByteArray& frame) {
    if (frame.size() < kDecodedBytes) {
        return std::nullopt;
    }
    ItemResult result;
    result.Slot = byteAt(frame, 2);
    result.Kind = byteAt(frame, 4);
    result.SetValue = wordAt(frame, 6);
    result.Reading = wordAt(frame, 8);
    result.Seconds = wordAt(frame, 10);
    result.Passed = !failByteMarksFailed(byteAt(frame, 3), result.Slot);
    return result;
}

bool ItemResult::failByteMarksFailed(int failByte, int slot) {
    constexpr int kBitsInByte = 8;
    if (slot < 0 || slot >= kBitsInByte) {
        return false;
    }
    return failByte >= (1 << slot);
}
