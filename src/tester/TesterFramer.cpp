/*
 * Turns poll ticks into whole reads and sorts each read by its first byte and length. tick()
 * decides when the buffered bytes have settled, take() keeps the read as the last frame and
 * classifies it, and classifyEvent() names the letter of a three-byte event.
 */
#include "tester/TesterFramer.h"

bool TesterFramer::tick(qint64 bufferedCount) {
    if (bufferedCount == 0) {
        return false;
    }
    // A read is due only when two ticks in a row see the same non-zero count: counts 4, 9, 9 give
    // false, false, true.
    if (bufferedCount != LastTesterCount) {
        LastTesterCount = bufferedCount;
        return false;
    }
    // Resetting to 0 means the next read again needs two matching ticks.
    LastTesterCount = 0;
    return true;
}

TesterReadKind TesterFramer::take(const QByteArray& read) {
    LastFrame = read;
    return classify(LastFrame);
}

TesterReadKind TesterFramer::classify(const QByteArray& read) {
    if (read.isEmpty() || read.front() != kFrameMark) {
        return TesterReadKind::Dropped;
    }
    // Lengths are checked 2, then 3, then at least 13, so lengths 1 and 4 to 12 are dropped.
    if (read.size() == kShortFrameBytes) {
        return TesterReadKind::ShortFrame;
    }
    if (read.size() == kEventFrameBytes) {
        // The event letter is the third byte.
        return classifyEvent(read.at(2));
    }
    if (read.size() >= kResultFrameMinBytes) {
        return TesterReadKind::ResultFrame;
    }
    return TesterReadKind::Dropped;
}

TesterReadKind TesterFramer::classifyEvent(char letter) {
    switch (letter) {
    case 'S':
        return TesterReadKind::TestStarted;
    case 'E':
        return TesterReadKind::TestEnded;
    case 'P':
        return TesterReadKind::TestStopped;
    default:
        return TesterReadKind::OtherEvent;
    }
}
