/*
 * Runs SerialLineSettings::parse over texts of speed, parity letter, data bits and stop bits.
 * Valid cases take parity in either case, data bits 5 to 8, stop bits 1, 1.5 or 2, and spaces
 * around fields. Invalid ones, such as a wrong field count, a signed, zero, oversized or non-digit
 * speed, or semicolons instead of commas, must raise InvalidSetting naming the text.
 */
#include "platform/SerialLineSettings.h"
#include "common/AppError.h"

#include <gtest/gtest.h>

namespace {

using Parity = SerialLineSettings::Parity;
using StopBits = SerialLineSettings::StopBits;

struct ValidCase {
    const char* text;
    SerialLineSettings expected;
};

class SerialLineSettingsValid : public ::testing::TestWithParam<ValidCase> {};

TEST_P(SerialLineSettingsValid, ParsesEveryField) {
    // Compares all four fields through the type's equality.
    EXPECT_EQ(SerialLineSettings::parse(QString::fromUtf8(GetParam().text)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SerialLineSettingsValid,
    ::testing::Values(ValidCase{"9600,n,8,1", {9600, Parity::None, 8, StopBits::One}},
                      ValidCase{"2400,n,8,1", {2400, Parity::None, 8, StopBits::One}},
                      ValidCase{"4800,N,8,1", {4800, Parity::None, 8, StopBits::One}},
                      ValidCase{"19200,e,7,2", {19200, Parity::Even, 7, StopBits::Two}},
                      ValidCase{"1200,O,5,1.5", {1200, Parity::Odd, 5, StopBits::OneAndHalf}},
                      ValidCase{"115200,m,6,1", {115200, Parity::Mark, 6, StopBits::One}},
                      ValidCase{"300,s,8,2", {300, Parity::Space, 8, StopBits::Two}},
                      ValidCase{" 9600 , n , 8 , 1 ", {9600, Parity::None, 8, StopBits::One}}));

class SerialLineSettingsInvalid : public ::testing::TestWithParam<const char*> {};

TEST_P(SerialLineSettingsInvalid, RaisesInvalidPropertyValueNamingTheText) {
    const QString text = QString::fromUtf8(GetParam());
    try {
        SerialLineSettings::parse(text);
        // Reached only if parse returned instead of throwing.
        FAIL() << "accepted " << GetParam();
    } catch (const AppError& error) {
        EXPECT_EQ(error.number(), ErrorNumber::InvalidSetting);
        EXPECT_TRUE(error.description().contains(text));
    }
}

// 1.0 is refused although it equals 1, so stop bits must be written exactly as 1, 1.5 or 2.
INSTANTIATE_TEST_SUITE_P(Texts, SerialLineSettingsInvalid,
                         ::testing::Values("", "9600", "9600,n,8", "9600,n,8,1,0", ",n,8,1",
                                           "0,n,8,1", "-9600,n,8,1", "+9600,n,8,1", "96OO,n,8,1",
                                           "99999999999,n,8,1", "9600,x,8,1", "9600,,8,1",
                                           "9600,no,8,1", "9600,n,4,1", "9600,n,9,1", "9600,n,88,1",
                                           "9600,n,8,0", "9600,n,8,3", "9600,n,8,1.0",
                                           "9600;n;8;1"));

} // namespace
