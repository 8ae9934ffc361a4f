#pragma once

#include "params/ParameterGroup.h"

#include <QByteArray>

// The 51-byte parameter frame that follows "#S" on the tester line: six 8-byte slot blocks,
// a zero byte, the mode byte and the checksum. Built afresh from the group every time.
class ParameterFrame {
public:
    static constexpr qsizetype kBytes = 51;
    static constexpr qsizetype kSlotBlockBytes = 8;

    static QByteArray build(const ParameterGroup& group);
    // The sum of the first 50 bytes, modulo 256.
    static quint8 checksumOf(const QByteArray& frame);

private:
    static void writeSlotBlock(QByteArray& frame, int slotIndex, const ParameterGroup::Slot& slot);
};
