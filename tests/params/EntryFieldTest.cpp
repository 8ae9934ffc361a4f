#include "params/EntryField.h"

#include <gtest/gtest.h>

using F = ParameterField;

TEST(EntryField, CodesRunThroughTheFourArrays) {
    EXPECT_EQ(EntryField::code(F::First, 1), 1);
    EXPECT_EQ(EntryField::code(F::Second, 1), 7);
    EXPECT_EQ(EntryField::code(F::Third, 6), 18);
    EXPECT_EQ(EntryField::code(F::Time, 3), 21);
    for (int code = EntryField::kFirstCode; code <= EntryField::kLastCode; ++code) {
        const EntryField::Place place = EntryField::placeOf(code);
        EXPECT_EQ(EntryField::code(place.field, place.slot), code);
    }
}

TEST(EntryField, TypedCharactersAndLengths) {
    struct Case {
        F field;
        int maxLength;
        bool point;
    };
    for (const Case& c : {Case{F::First, 4, false}, Case{F::Second, 5, true},
                          Case{F::Third, 5, true}, Case{F::Time, 3, false}}) {
        EXPECT_EQ(EntryField::maxLength(c.field), c.maxLength);
        EXPECT_EQ(EntryField::acceptsTyped(c.field, QLatin1Char('.')), c.point);
        EXPECT_TRUE(EntryField::acceptsTyped(c.field, QLatin1Char('0')));
        EXPECT_TRUE(EntryField::acceptsTyped(c.field, QLatin1Char('9')));
        EXPECT_TRUE(EntryField::acceptsTyped(c.field, QChar(8)));
        EXPECT_FALSE(EntryField::acceptsTyped(c.field, QLatin1Char('a')));
        EXPECT_FALSE(EntryField::acceptsTyped(c.field, QLatin1Char('-')));
        EXPECT_FALSE(EntryField::acceptsTyped(c.field, QChar(u'５')));
        EXPECT_TRUE(EntryField::fits(c.field, c.maxLength - 1, 0, 1));
        EXPECT_FALSE(EntryField::fits(c.field, c.maxLength, 0, 1));
        EXPECT_TRUE(EntryField::fits(c.field, c.maxLength, 1, 1));
    }
}
