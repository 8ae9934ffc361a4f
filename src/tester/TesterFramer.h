#pragma once

#include "tester/TesterReadKind.h"

#include <QByteArray>
#include <QtGlobal>
#include <optional>

// Cuts the tester's byte stream into reads: the 20 ms poll takes everything buffered once the
// count has stopped growing for one whole tick, then judges the read by first byte and length.
// It knows nothing of the port, so the main window's tick feeds it counts and bytes.
class TesterFramer {
public:
    static constexpr char kFrameMark = 'Y';
    static constexpr qsizetype kShortFrameBytes = 2;
    static constexpr qsizetype kEventFrameBytes = 3;
    static constexpr qsizetype kResultFrameMinBytes = 13;

    // One poll tick with the number of buffered bytes (a closed port counts as 0). True means
    // "take every buffered byte now with one read and pass it to take()".
    bool tick(qint64 bufferedCount);

    // Keeps the read as the last frame and says what it is.
    TesterReadKind take(const QByteArray& read);

    // The whole tick for a port that offers InBufferCount() and Input(); nothing when no read
    // was due. A closed port must report a count of 0.
    template <class Port> std::optional<TesterReadKind> poll(Port& port) {
        if (!tick(port.InBufferCount())) {
            return std::nullopt;
        }
        return take(port.Input());
    }

    static TesterReadKind classify(const QByteArray& read);

    const QByteArray& lastFrame() const { return LastFrame; }
    qint64 lastTesterCount() const { return LastTesterCount; }

private:
    static TesterReadKind classifyEvent(char letter);

    // 64-bit so that a flooded buffer cannot wrap the count and fake a stopped stream.
    qint64 LastTesterCount = 0;
    QByteArray LastFrame;
};
