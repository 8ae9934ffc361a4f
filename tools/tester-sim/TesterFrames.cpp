/*
 * Builds the raw bytes the simulated tester sends: three-byte event frames, and 13-byte result
 * frames that carry the slot, the verdict, the item kind code and three 16-bit values.
 */
#include "TesterFrames.h"

namespace {
// Low byte first; for example, 300 (0x012C) is written as 0x2C then 0x01.
void appendWord(QByteArray& frame, quint16 value) {
    frame.append(static_cast<char>(value & 0xFF));
    frame.append(static_cast<char>(value >> 8));
}
} // namespace

QByteArray TesterFrames::event(char letter) {
    const char bytes[] = {kFrameMark, '\0', letter};
    return QByteArray(bytes, sizeof bytes);
}

QByteArray TesterFrames::result(int slotIndex, bool failed, ItemKind kind, quint16 setValue,
                                quint16 reading, quint16 seconds) {
    // The PC counts an item as failed when this byte reaches 2 to the power of its slot.
    const char failByte = failed ? static_cast<char>(1 << slotIndex) : '\0';
    QByteArray frame;
    // The bytes appended below are 6 single bytes, 3 words and 1 trailing byte, which adds up to
    // kResultFrameBytes.
    frame.reserve(kResultFrameBytes);
    frame.append(kFrameMark);
    frame.append('\0');
    frame.append(static_cast<char>(slotIndex));
    frame.append(failByte);
    frame.append(static_cast<char>(itemKindCode(kind)));
    frame.append('\0');
    appendWord(frame, setValue);
    appendWord(frame, reading);
    appendWord(frame, seconds);
    frame.append('\0');
    return frame;
}
