/*
 * Checks that a colour value holds blue in its high byte and red in its low byte, both ways.
 */
#include "common/BgrColour.h"

#include <gtest/gtest.h>

TEST(BgrColour, BlueGreenRedOrderConvertsBothWays) {
    const QColor c = BgrColour::toColor(0xEEEB98);
    EXPECT_EQ(c.red(), 0x98);
    EXPECT_EQ(c.green(), 0xEB);
    EXPECT_EQ(c.blue(), 0xEE);
    EXPECT_EQ(BgrColour::fromColor(c), 0xEEEB98u);
    EXPECT_EQ(BgrColour::toColor(0x00C000), QColor(0, 0xC0, 0));
}
