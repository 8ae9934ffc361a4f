/*
 * Packs a parameter group into the tester's 51-byte frame. Each slot writes its kind code, a sub
 * byte and three little-endian 16-bit words into its own 8-byte block, with decimal texts scaled
 * to integers. Empty slots stay all zero. The mode byte and the checksum are set last.
 */
#include "params/ParameterFrame.h"

#include "params/ParameterNumber.h"

#include <algorithm>

namespace {

// The mode byte is 8, plus 4 when testing continues after a failed item, plus 1 for 50 Hz:
// continuing at 50 Hz gives 13.
constexpr int kModeBase = 8;
constexpr int kModeContinue = 4;
constexpr int kModeFiftyHertz = 1;
constexpr qsizetype kZeroByteIndex = 48;
constexpr qsizetype kModeByteIndex = 49;
constexpr qsizetype kChecksumIndex = 50;
constexpr char kColdMode = 'C';
constexpr char kDynamicMode = 'D';
constexpr char kStaticMode = 'S';

// Validated values always fit; a value from an unchecked row is held within the field.
quint16 wordOf(const QString& text, int decimals) {
    // scaledRounded never returns a negative value; anything above 65535 is held at 65535.
    return static_cast<quint16>(
        std::clamp<qint64>(ParameterNumber::scaledRounded(text, decimals), 0, 0xFFFF));
}

quint8 byteOf(const QString& text) {
    return static_cast<quint8>(
        std::clamp<qint64>(ParameterNumber::scaledRounded(text, 0), 0, 0xFF));
}

void putWord(QByteArray& frame, qsizetype index, quint16 value) {
    // Low byte first: 2050 (0x0802) is written as 0x02, 0x08.
    frame[index] = static_cast<char>(value & 0xFF);
    frame[index + 1] = static_cast<char>(value >> 8);
}

} // namespace

QByteArray ParameterFrame::build(const ParameterGroup& group) {
    QByteArray frame(kBytes, '\0');
    for (int i = 0; i < kSlotCount; ++i) {
        writeSlotBlock(frame, i, group.items.at(static_cast<size_t>(i)));
    }
    frame[kZeroByteIndex] = 0;
    frame[kModeByteIndex] = static_cast<char>(kModeBase + (group.continues ? kModeContinue : 0) +
                                              (group.fiftyHertz ? kModeFiftyHertz : 0));
    // This must come last, because the checksum covers every byte before it, the mode byte
    // included.
    frame[kChecksumIndex] = static_cast<char>(checksumOf(frame));
    return frame;
}

quint8 ParameterFrame::checksumOf(const QByteArray& frame) {
    unsigned sum = 0;
    for (qsizetype i = 0; i < kChecksumIndex && i < frame.size(); ++i) {
        sum += static_cast<unsigned char>(frame.at(i));
    }
    return static_cast<quint8>(sum & 0xFF);
}

void ParameterFrame::writeSlotBlock(QByteArray& frame, int slotIndex,
                                    const ParameterGroup::Slot& slot) {
    quint8 sub = 0;
    std::array<quint16, 3> words{};
    switch (slot.kind) {
    case ItemKind::None:
        return;
    case ItemKind::Ground:
    case ItemKind::Insulation:
        words = {wordOf(slot.first, 0), wordOf(slot.second, 0), wordOf(slot.time, 0)};
        break;
    case ItemKind::Withstand:
        sub = kColdMode;
        // The second parameter is entered with one decimal, so "20.50" becomes 205.
        words = {wordOf(slot.first, 0), wordOf(slot.second, 1), wordOf(slot.time, 0)};
        break;
    case ItemKind::Leakage:
        sub = slot.third == QStringLiteral("静态") ? kStaticMode : kDynamicMode;
        // Two decimals here, so "20.50" becomes 2050.
        words = {wordOf(slot.first, 0), wordOf(slot.second, 2), wordOf(slot.time, 0)};
        break;
    case ItemKind::Power:
        // For Power and Startup the sub byte is the first parameter itself, held within 0 to 255,
        // and the time word comes before the third.
        sub = byteOf(slot.first);
        words = {wordOf(slot.second, 0), wordOf(slot.time, 0), wordOf(slot.third, 0)};
        break;
    case ItemKind::Startup:
        sub = byteOf(slot.first);
        words = {wordOf(slot.second, 1), wordOf(slot.time, 0), wordOf(slot.third, 1)};
        break;
    }
    // Slot i takes bytes 8i to 8i+7: the kind, then the sub byte, then words at +2, +4 and +6.
    const qsizetype base = slotIndex * kSlotBlockBytes;
    frame[base] = static_cast<char>(itemKindCode(slot.kind));
    frame[base + 1] = static_cast<char>(sub);
    for (size_t w = 0; w < words.size(); ++w) {
        putWord(frame, base + 2 + 2 * static_cast<qsizetype>(w), words.at(w));
    }
}
