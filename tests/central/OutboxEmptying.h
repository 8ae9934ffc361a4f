#pragma once

#include "central/OutboxDrain.h"

// Sends a station's outbox batch after batch until it is empty, as the sender's loop does.
class OutboxEmptying {
public:
    // False when a step fails.
    static bool drainAll(OutboxDrain& drain) {
        for (;;) {
            switch (drain.sendBatch()) {
            case OutboxDrain::Step::Sent:
                continue;
            case OutboxDrain::Step::Empty:
                return true;
            case OutboxDrain::Step::Failed:
                return false;
            }
        }
    }
};
