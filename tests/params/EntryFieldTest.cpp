/*
 * Checks the entry rules of the parameter fields: how each of the four fields and its slot map to
 * one running code, the longest text each field takes from the keypad, and which edits of a
 * field's text are accepted.
 */
#include "params/EntryField.h"

#include <gtest/gtest.h>

using F = ParameterField;

TEST(EntryField, CodesRunThroughTheFourArrays) {
    // Codes run six per field: First starts at 1, Second at 7, Third slot 6 is 18, and Time slot 3
    // is 18 + 3 = 21.
    EXPECT_EQ(EntryField::code(F::First, 1), 1);
    EXPECT_EQ(EntryField::code(F::Second, 1), 7);
    EXPECT_EQ(EntryField::code(F::Third, 6), 18);
    EXPECT_EQ(EntryField::code(F::Time, 3), 21);
    // Every code from kFirstCode to kLastCode must map to a place and back to the same code.
    for (int code = EntryField::kFirstCode; code <= EntryField::kLastCode; ++code) {
        const EntryField::Place place = EntryField::placeOf(code);
        EXPECT_EQ(EntryField::code(place.field, place.slot), code);
    }
}

TEST(EntryField, KeypadKeysFitTheMaximumLength) {
    for (const auto& [field, maxLength] :
         {std::pair{F::First, 4}, {F::Second, 5}, {F::Third, 5}, {F::Time, 3}}) {
        // Maximum lengths are 4, 5, 5 and 3; one below the maximum a key fits, and at the maximum
        // it fits only when the third argument is 1.
        EXPECT_EQ(EntryField::maxLength(field), maxLength);
        EXPECT_TRUE(EntryField::fits(field, maxLength - 1, 0, 1));
        EXPECT_FALSE(EntryField::fits(field, maxLength, 0, 1));
        EXPECT_TRUE(EntryField::fits(field, maxLength, 1, 1));
    }
}

TEST(EntryField, EditsBringOnlyWhatTheFieldTakes) {
    struct Case {
        F field;
        const char* before;
        const char* after;
        bool accepted;
    };
    // First and Time take plain ASCII digits only, while Second and Third also take a point; a
    // sign, a leading space, a comma, an exponent, a full-width digit, 20.505 in Second, or text
    // past the maximum length is refused.
    const Case cases[] = {
        {F::First, "", "25", true},
        {F::First, "", "25abc", false},
        {F::First, "2", "25", true},
        {F::First, "25", "25a", false},
        {F::First, "", "2.5", false},
        {F::First, "", "1234", true},
        {F::First, "", "12345", false},
        {F::First, "123", "1234", true},
        {F::First, "1234", "12345", false},
        {F::First, "", "-5", false},
        {F::First, "", " 5", false},
        {F::First, "", "５", false},
        {F::Second, "", "20.50", true},
        {F::Second, "20", "20.5", true},
        {F::Second, "", "1,5", false},
        {F::Second, "", "20.505", false},
        {F::Third, "6000", "12.5", true},
        {F::Third, "6000", "6e3", false},
        {F::Time, "", "300", true},
        {F::Time, "", "3.0", false},
        {F::Time, "300", "3000", false},
        // Typing next to a point that only the keypad can write in this field.
        {F::Time, "2.", "2.5", true},
        // Removing is always allowed, also from a stored text longer than the field takes.
        {F::Time, "1.5", "15", true},
        {F::First, "123456", "12345", true},
        {F::First, "25", "", true},
        // A selection replaced: only what comes in counts.
        {F::Second, "1.5", "15", true},
        {F::Second, "1.5", "1x", false},
    };
    // Each case gives the text before and after one edit; only the characters that come in are
    // judged, so a removal passes even from a text the field could not take.
    for (const Case& c : cases) {
        EXPECT_EQ(EntryField::acceptsEdit(c.field, QString::fromUtf8(c.before),
                                          QString::fromUtf8(c.after)),
                  c.accepted)
            << static_cast<int>(c.field) << " " << c.before << " -> " << c.after;
    }
}
