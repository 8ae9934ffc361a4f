/*
 * Table-driven checks that `fit` pads with spaces or cuts to an exact count of characters, not
 * bytes.
 */
#include "common/FixedWidthText.h"

#include <gtest/gtest.h>

struct FitCase {
    const char* text;
    int width;
    const char* expected;
};

// Lets GoogleTest show a failing case as its text and width.
void PrintTo(const FitCase& c, std::ostream* os) {
    *os << '"' << c.text << "\" in " << c.width;
}

class FixedWidthTextFit : public testing::TestWithParam<FitCase> {};

TEST_P(FixedWidthTextFit, PadsOrCutsByCharacters) {
    const auto& c = GetParam();
    EXPECT_EQ(FixedWidthText::fit(QString::fromUtf8(c.text), c.width), QString::fromUtf8(c.expected));
}

// The Chinese cases show that width counts characters: two characters in width 6 get four spaces.
// The last case keeps a multi-byte character whole and counts it as one.
INSTANTIATE_TEST_SUITE_P(Cases, FixedWidthTextFit,
                         testing::Values(FitCase{"25A", 6, "25A   "}, FitCase{"", 3, "   "},
                                         FitCase{"1500V", 5, "1500V"},
                                         FitCase{"123456", 4, "1234"},
                                         FitCase{"接地", 6, "接地    "},
                                         FitCase{"接地绝缘耐压", 4, "接地绝缘"},
                                         FitCase{"abc", 0, ""},
                                         FitCase{"a\xF0\x9F\x98\x80z", 2, "a\xF0\x9F\x98\x80"}));
