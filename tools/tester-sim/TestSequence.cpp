/*
 * Builds the ordered, timed frames the simulated tester sends for one run. forTest puts the items
 * of a group between a start event and an end event, skipping empty slots and stopping after the
 * first failed item unless the group continues after a failure. forSelfCheck sends the first three
 * slots of the built-in default group with no events around them. Both go through appendItem,
 * which takes each item's verdict from the failure plan and queues its countdown and its final
 * frame.
 */
#include "TestSequence.h"

#include "ItemReading.h"
#include "TesterFrames.h"

namespace {
// The self-check covers slots 0, 1 and 2.
constexpr int kSelfCheckSlots = 3;
}

bool TestSequence::appendItem(Frames& frames, int slotIndex, const SimSlot& slot,
                              const FailurePlan& failures, std::chrono::milliseconds secondLength) {
    const bool failed = failures.fails(slotIndex, slot.kind());
    const quint16 runningReading = ItemReading::passing(slot);
    // The running frames always show the passing reading; only the final frame carries the failing
    // reading, and only when the plan fails this slot.
    const quint16 finalReading = failed ? ItemReading::failing(slot) : runningReading;
    // The first frame goes out as soon as the item starts, then one per elapsed second.
    std::chrono::milliseconds delay{0};
    // Example: an item of 3 seconds queues running frames for seconds 3, 2 and 1, the first at
    // delay 0 and the others at secondLength each, then the final frame for seconds 0 one more
    // secondLength later. An item of 0 seconds gets only its final frame, at delay 0.
    for (int left = slot.seconds(); left >= 1; --left) {
        frames.push_back({TesterFrames::result(slotIndex, false, slot.kind(), slot.setValue(),
                                               runningReading, static_cast<quint16>(left)),
                          delay});
        delay = secondLength;
    }
    frames.push_back(
        {TesterFrames::result(slotIndex, failed, slot.kind(), slot.setValue(), finalReading, 0),
         delay});
    return failed;
}

TestSequence::Frames TestSequence::forTest(const SimGroup& group, const FailurePlan& failures,
                                           std::chrono::milliseconds secondLength) {
    Frames frames;
    // Event frames carry a zero delay; the engine still keeps them at least kFrameGap after the
    // frame before.
    frames.push_back({TesterFrames::event('S'), {}});
    for (int i = 0; i < kSlotCount; ++i) {
        const SimSlot& slot = group.slot(i);
        if (slot.isEmpty()) {
            continue;
        }
        const bool failed = appendItem(frames, i, slot, failures, secondLength);
        // The failed item's final frame is already queued before the break, so the end event
        // follows it directly.
        if (failed && !group.continueAfterFail()) {
            break;
        }
    }
    frames.push_back({TesterFrames::event('E'), {}});
    return frames;
}

TestSequence::Frames TestSequence::forSelfCheck(const FailurePlan& failures,
                                                std::chrono::milliseconds secondLength) {
    // The test box stands in for an appliance; it is checked with the first three default items.
    const SimGroup testBox = SimGroup::builtInDefault();
    Frames frames;
    for (int i = 0; i < kSelfCheckSlots; ++i) {
        // The verdict is dropped here: a failing self-check item does not cut the run short, so
        // all three slots are always sent.
        appendItem(frames, i, testBox.slot(i), failures, secondLength);
    }
    return frames;
}
