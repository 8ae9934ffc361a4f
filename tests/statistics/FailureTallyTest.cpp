/*
 * Checks how FailureTally turns a failed reading and its limits into a ratio, and how it counts
 * failures by item kind. ratio() is run over a table of reading and limit strings. howFar() picks
 * the limit by kind and by which bound was broken. A tally filled by add() is read back through
 * figures().
 */
#include "statistics/FailureTally.h"

#include <gtest/gtest.h>

namespace {

// One reading and limit pair, with the ratio expected, or no value where no ratio may be given.
struct RatioCase {
    const char* measured;
    const char* limit;
    std::optional<double> ratio;
};

void PrintTo(const RatioCase& c, std::ostream* os) {
    *os << '"' << c.measured << "\" over \"" << c.limit << '"';
}

class FailureRatioTest : public testing::TestWithParam<RatioCase> {};

TEST_P(FailureRatioTest, ReadingOverLimitOnlyInTheSameUnit) {
    const RatioCase& c = GetParam();
    const std::optional<double> ratio = FailureTally::ratio(c.measured, c.limit);
    ASSERT_EQ(ratio.has_value(), c.ratio.has_value());
    if (c.ratio) {
        EXPECT_NEAR(*ratio, *c.ratio, 1e-12);
    }
}

// Text around the numbers is trimmed and the leading number is read, so "1.2.3mA" gives 1.2. A
// ratio needs the same unit after both numbers, a limit above zero and a plain non-negative
// decimal. So a ">" mark, a sign, a hex prefix, blank text, or a unit on one side only gives none.
INSTANTIATE_TEST_SUITE_P(
    Readings, FailureRatioTest,
    testing::Values(RatioCase{"25.00mA", "20.00mA", 1.25}, RatioCase{"0.5MΩ", "2MΩ", 0.25},
                    RatioCase{" 30.00mA  ", "20.00mA ", 1.5}, RatioCase{"12", "10", 1.2},
                    RatioCase{"1.2.3mA", "1mA", 1.2}, RatioCase{"0mΩ", "100mΩ", 0.0},
                    RatioCase{">600mΩ", "100mΩ", std::nullopt},
                    RatioCase{"150mΩ", ">100mΩ", std::nullopt},
                    RatioCase{"150mΩ", "0mΩ", std::nullopt},
                    RatioCase{"1.5MΩ", "2mΩ", std::nullopt},
                    RatioCase{"25.00mA", "20.00", std::nullopt}, RatioCase{"", "2MΩ", std::nullopt},
                    RatioCase{"   ", "2MΩ", std::nullopt}, RatioCase{"-5mA", "20mA", std::nullopt},
                    RatioCase{"0x10mA", "1mA", std::nullopt}));

// Power and start-up pass within a range from the second parameter to the third.
TEST(FailureTallyTest, AReadingIsMeasuredAgainstTheBoundItBroke) {
    struct Case {
        int kind;
        const char* measured;
        const char* second;
        const char* third;
        std::optional<double> howFar;
    };
    // Kinds 5 and 6 compare a reading with the bound it broke: 23.77A over the upper 20.0A gives
    // 1.1885, and 0.50A under the lower 1.0A gives 0.5. A reading inside the range gives none, and
    // so does a missing upper bound. Kinds 1 to 4 divide by the second parameter whatever the
    // third holds.
    const Case cases[] = {
        {6, "23.77A", "1.0A", "20.0A", 23.77 / 20.0},
        {6, "0.50A", "1.0A", "20.0A", 0.5},
        {6, "5.00A", "1.0A", "20.0A", std::nullopt},
        {5, "6888W", "1000W", "6000W", 6888.0 / 6000.0},
        {5, "500W", "1000W", "6000W", 0.5},
        {5, "6888W", "1000W", "", std::nullopt},
        {1, "150mΩ", "100mΩ", "", 1.5},
        {2, "0.5MΩ", "2MΩ", "", 0.25},
        {3, "25.00mA", "20.00mA", "冷态", 1.25},
        {4, "25.00mA", "20.00mA", "动态", 1.25},
    };
    for (const Case& c : cases) {
        const std::optional<double> howFar =
            FailureTally::howFar(c.kind, c.measured, c.second, c.third);
        ASSERT_EQ(howFar.has_value(), c.howFar.has_value()) << c.kind << " " << c.measured;
        if (c.howFar) {
            EXPECT_NEAR(*howFar, *c.howFar, 1e-12) << c.kind << " " << c.measured;
        }
    }
}

TEST(FailureTallyTest, AnItemWithoutAResultIsCountedAsUntested) {
    // Both insulation items count as failed. The one with an empty reading counts as untested, the
    // other as compared at 0.5 over 2. Insulation comes first with two failures against the ground
    // kind's one.
    FailureTally tally;
    tally.add(2, false, "", "2MΩ", "");
    tally.add(2, true, "0.5MΩ", "2MΩ", "");
    tally.add(1, true, "150mΩ", "100mΩ", "");
    const std::vector<YieldFigures::KindFailures> figures = tally.figures();
    ASSERT_EQ(figures.size(), 2U);
    EXPECT_EQ(figures[0].kind, ItemKind::Insulation);
    EXPECT_EQ(figures[0].failed, 2);
    EXPECT_EQ(figures[0].untested, 1);
    EXPECT_EQ(figures[0].compared, 1);
    EXPECT_EQ(figures[1].kind, ItemKind::Ground);
    EXPECT_EQ(figures[1].untested, 0);
}

} // namespace
