/*
 * Checks that ItemReading picks, for each slot, a passing reading inside the slot's passing range
 * and a failing one outside it. It uses the six slots of the built-in default group and three
 * hand-made slots at the edges of the scale.
 */
#include "ItemReading.h"
#include "SimGroup.h"

#include <gtest/gtest.h>

namespace {

struct ReadingCase {
    const char* name;
    SimSlot slot;
    int passing;
    int failing;
};

// What the PC then shows, by its reading scale per kind, in the comments.
TEST(ItemReading, PassingInsideTheLimitsFailingBeyondThem) {
    const SimGroup defaults = SimGroup::builtInDefault();
    // In the last row, the failing reading 65535 is the top of the 16-bit scale. No value above
    // that limit is left to fail with.
    const ReadingCase cases[] = {
        {"ground 500 mΩ", defaults.slot(0), 2000, 6000},      // 200mΩ, 600mΩ
        {"insulation 1 MΩ", defaults.slot(1), 500, 5},        // 50MΩ, 0.5MΩ
        {"withstand 20.50 mA", defaults.slot(2), 615, 2460},  // 6.15mA, 24.60mA
        {"leakage 20.50 mA", defaults.slot(3), 4100, 24600},  // 4.100mA, 24.60mA
        {"power 1000-6000 W", defaults.slot(4), 3500, 7200},  // 3500W, 7200W
        {"startup 1.0-20.0 A", defaults.slot(5), 1050, 2400}, // 10.50A, 24.00A
        {"insulation 1000 MΩ", SimSlot(ItemKind::Insulation, 0, 1000, 1000, 2), 10001, 5000},
        {"power band given high to low", SimSlot(ItemKind::Power, 220, 5000, 3, 1000), 3000, 6000},
        {"ground limit beyond the scale", SimSlot(ItemKind::Ground, 0, 25, 60000, 2), 26214, 65535},
    };
    for (const ReadingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int passing = ItemReading::passing(c.slot);
        const int failing = ItemReading::failing(c.slot);
        EXPECT_EQ(passing, c.passing);
        EXPECT_EQ(failing, c.failing);
        EXPECT_GE(passing, c.slot.lowestPassingReading());
        EXPECT_LE(passing, c.slot.highestPassingReading());
        // 65535 counts as failing even where it falls inside the limits. That is the only way a
        // slot whose limit reaches the top of the scale can still get a failing reading.
        EXPECT_TRUE(failing < c.slot.lowestPassingReading() ||
                    failing > c.slot.highestPassingReading() || failing == 65535);
    }
}

} // namespace
