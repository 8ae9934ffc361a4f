/*
 * Pins the parameter frame byte for byte: 51 bytes built from a group, starting with one 8-byte
 * block per slot in order, empty slots as zeros, and ending with a mode byte and a checksum byte.
 * The tests cover the default group, an empty group under each flag pair, each kind's block with
 * its scaling and rounding, values held at a field's limit, and the decimal reader the blocks are
 * built from.
 */
#include "params/ParameterFrame.h"
#include "GroupOf.h"
#include "params/ParameterNumber.h"

#include <gtest/gtest.h>

using K = ItemKind;

TEST(ParameterFrame, TheDefaultGroupGivesTheKnownBytes) {
    const QByteArray expected =
        hexBytes("01 00 19 00 F4 01 02 00  02 00 E8 03 01 00 02 00  03 43 DC 05 CD 00 02 00"
                 "04 44 DC 00 02 08 02 00  05 DC E8 03 04 00 70 17  06 DC 0A 00 04 00 C8 00"
                 "00 0D 43");
    // Comparing hex text makes a failure show both frames byte by byte.
    EXPECT_EQ(ParameterFrame::build(defaultGroup()).toHex(' '), expected.toHex(' '));
}

TEST(ParameterFrame, AnEmptyGroupIsZerosThenModeByteTwice) {
    struct Case {
        bool fiftyHertz;
        bool continues;
        char mode;
    };
    // The four cases show the mode byte as 8, plus 1 for 50 Hz, plus 4 for continuing after a
    // failed item.
    for (const Case& c : {Case{false, false, 8}, Case{true, false, 9}, Case{false, true, 12},
                          Case{true, true, 13}}) {
        const QByteArray frame = ParameterFrame::build(groupOf({}, c.fiftyHertz, c.continues));
        ASSERT_EQ(frame.size(), 51);
        EXPECT_EQ(frame.left(49), QByteArray(49, '\0'));
        // With every slot byte zero, the checksum in byte 50 comes out equal to the mode byte in
        // byte 49.
        EXPECT_EQ(frame.at(49), c.mode);
        EXPECT_EQ(frame.at(50), c.mode);
    }
}

TEST(ParameterFrame, SlotBlocksByKindAndRounding) {
    struct Case {
        const char* name;
        SlotText slot;
        const char* block;
    };
    // The case names give the rounding expected: halves go to the even neighbour, judged on the
    // decimal text, so 1.015 counts as a half though its binary value is not one; a text counts
    // only up to its leading number.
    const Case cases[] = {
        {"withstand 202.5 goes to even",
         {K::Withstand, "1500", "20.25", "冷态", "2"},
         "03 43 DC 05 CA 00 02 00"},
        {"withstand 207.5 goes to even",
         {K::Withstand, "1500", "20.75", "冷态", "2"},
         "03 43 DC 05 D0 00 02 00"},
        {"withstand below half",
         {K::Withstand, "300", "0.24", "冷态", "1"},
         "03 43 2C 01 02 00 01 00"},
        {"leakage 0.04 mA is 4",
         {K::Leakage, "220", "0.04", "静态", "3"},
         "04 53 DC 00 04 00 03 00"},
        {"leakage decimal half, not binary",
         {K::Leakage, "220", "1.015", "动态", "2"},
         "04 44 DC 00 66 00 02 00"},
        {"leakage 0.125 half goes down to even",
         {K::Leakage, "80", "0.125", "动态", "2"},
         "04 44 50 00 0C 00 02 00"},
        {"power one-byte voltage 250",
         {K::Power, "250", "1500", "3000", "10"},
         "05 FA DC 05 0A 00 B8 0B"},
        {"power voltage 255", {K::Power, "255", "0", "0", "1"}, "05 FF 00 00 01 00 00 00"},
        {"startup one-byte voltage, tenths",
         {K::Startup, "80", "9.5", "20.5", "5"},
         "06 50 5F 00 05 00 CD 00"},
        {"startup 0.05 A half goes to even 0",
         {K::Startup, "100", "0.05", "0.15", "1"},
         "06 64 00 00 01 00 02 00"},
        {"ground half of a whole", {K::Ground, "2.5", "3.5", "", "1.5"}, "01 00 02 00 04 00 02 00"},
        {"insulation", {K::Insulation, "500", "100", "", "60"}, "02 00 F4 01 64 00 3C 00"},
        {"leading number of a text",
         {K::Ground, "12abc", "1.5.5", "", ".5"},
         "01 00 0C 00 02 00 00 00"},
    };
    for (const Case& c : cases) {
        // One slot with both flags false, so bytes 8 to 47 must stay zero and the last byte must
        // still equal checksumOf for the frame.
        const QByteArray frame = ParameterFrame::build(groupOf({c.slot}, false, false));
        EXPECT_EQ(frame.left(8).toHex(' '), hexBytes(c.block).toHex(' ')) << c.name;
        EXPECT_EQ(frame.mid(8, 40), QByteArray(40, '\0')) << c.name;
        EXPECT_EQ(static_cast<quint8>(frame.at(50)), ParameterFrame::checksumOf(frame)) << c.name;
    }
}

TEST(ParameterFrame, ValuesBeyondAFieldAreHeldAtItsLimit) {
    // 300 is past the one-byte voltage and 70000 past a two-byte field, so both are held at
    // all-ones bytes instead of wrapping.
    const QByteArray frame =
        ParameterFrame::build(groupOf({{K::Power, "300", "70000", "1", "1"}}, false, false));
    EXPECT_EQ(frame.left(8).toHex(' '), hexBytes("05 FF FF FF 01 00 01 00").toHex(' '));
}

TEST(ParameterNumber, ReadsTheLeadingDecimal) {
    struct Case {
        const char* text;
        double value;
    };
    // Only a leading run of digits with at most one point counts: a leading space gives 0, a lone
    // point gives 0, and 1.5.5 stops at 1.5.
    const Case cases[] = {{"20.50", 20.5}, {"", 0},        {" 5", 0},     {"abc", 0}, {".", 0},
                          {".5", 0.5},     {"1.5.5", 1.5}, {"12abc", 12}, {"007", 7}, {"3.", 3}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(ParameterNumber::value(QString::fromUtf8(c.text)), c.value) << c.text;
    }
    // The scaled value is capped at 1,000,000,000,000; 0.5 rounds to the even 0 and 1.5 to 2,
    // while 0.5001 lies above the half and goes up to 1.
    EXPECT_EQ(ParameterNumber::scaledRounded(QStringLiteral("99999999999999999"), 0),
              1'000'000'000'000);
    EXPECT_EQ(ParameterNumber::scaledRounded(QStringLiteral("0.5"), 0), 0);
    EXPECT_EQ(ParameterNumber::scaledRounded(QStringLiteral("1.5"), 0), 2);
    EXPECT_EQ(ParameterNumber::scaledRounded(QStringLiteral("0.5001"), 0), 1);
}
