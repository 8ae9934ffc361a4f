#pragma once

#include "FailurePlan.h"
#include "SimGroup.h"
#include "TimedFrame.h"

#include <chrono>
#include <deque>

// The frames of one run, in order and with their pacing: a test is "S", each item's countdown
// and verdict, "E"; a self-check is the countdown and verdict of slots 0 to 2 only.
class TestSequence {
public:
    using Frames = std::deque<TimedFrame>;

    static Frames forTest(const SimGroup& group, const FailurePlan& failures,
                          std::chrono::milliseconds secondLength);
    static Frames forSelfCheck(const FailurePlan& failures, std::chrono::milliseconds secondLength);

private:
    // Appends the item's running frames (seconds from its time down to 1) and its final frame
    // (seconds 0, with the verdict); true when the item failed.
    static bool appendItem(Frames& frames, int slotIndex, const SimSlot& slot,
                           const FailurePlan& failures, std::chrono::milliseconds secondLength);
};
