#pragma once

#include "common/ItemKind.h"

#include <QByteArray>

// The byte layouts of the frames the tester sends; every one begins with "Y".
class TesterFrames {
public:
    static constexpr char kFrameMark = 'Y';
    static constexpr qsizetype kResultFrameBytes = 13;

    // "Y", a byte, and the event letter ('S' started, 'E' ended, 'P' stopped at the tester).
    static QByteArray event(char letter);

    // The 13-byte live result of one item; 16-bit values low byte first.
    static QByteArray result(int slotIndex, bool failed, ItemKind kind, quint16 setValue,
                             quint16 reading, quint16 seconds);
};
