/*
 * Tests ProductNumbering, which splits a product number around its last run of ASCII digits and
 * counts that run up. confirmSetUp or startUpSetUp switches numbering on or off and records the
 * number. Each advance() returns the current number and then moves on. numberToStore() gives the
 * number the next run should start from. When the number has no digits, confirmSetUp asks the
 * operator through the prompter, while startUpSetUp decides without asking.
 */
#include "testinfo/ProductNumbering.h"

#include "support/RecordingPrompter.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A stored product number, the operator's answer when it has no digits, and the numbers that
// the next tests get.
struct SequenceCase {
    const char* name;
    QString stored;
    PromptAnswer answer;
    QStringList numbers;
    QString storedAtExit;
};

// Lets the test output name the case instead of dumping its bytes.
void PrintTo(const SequenceCase& c, std::ostream* os) {
    *os << c.name;
}

// Records "<unchanged>" wherever advance() gives no number, so cases without digits can be
// compared as plain lists.
std::vector<QString> advanceTimes(ProductNumbering& numbering, qsizetype times) {
    std::vector<QString> shown;
    for (qsizetype i = 0; i < times; ++i) {
        shown.push_back(numbering.advance().value_or(QStringLiteral("<unchanged>")));
    }
    return shown;
}

class Sequence : public testing::TestWithParam<SequenceCase> {};

} // namespace

// For "A999": the first advance shows "A999", then "A1000" and "A1001" as the counter grows past
// its three digits. "A1002" is left to store for the next run.
TEST_P(Sequence, AfterConfirmingTheNumberEachNewProductGetsTheNext) {
    const SequenceCase& c = GetParam();
    RecordingPrompter prompter;
    prompter.answers = {c.answer};
    ProductNumbering numbering;
    numbering.confirmSetUp(true, c.stored, prompter);

    const std::vector<QString> shown = advanceTimes(numbering, c.numbers.size());
    EXPECT_EQ(QStringList(shown.begin(), shown.end()), c.numbers);
    EXPECT_EQ(numbering.numberToStore().value_or(QStringLiteral("<unchanged>")), c.storedAtExit);
}

const QString kUnchanged = QStringLiteral("<unchanged>");

// In "FullWidthAfterAscii" only the ASCII "7" counts, and the full-width digits stay in the
// suffix. "TwentyDigits" starts above the largest 64-bit unsigned value (about 1.8×10^19), so
// counting must work on the digit text. "LongWithZeros" keeps all 41 digits with their zeros. With
// no digits, Yes stores the number unchanged and No stores nothing.
INSTANTIATE_TEST_SUITE_P(
    StoredNumbers, Sequence,
    testing::Values(
        SequenceCase{"A999", "A999", PromptAnswer::Yes, {"A999", "A1000", "A1001"}, "A1002"},
        SequenceCase{"Digits", "999", PromptAnswer::Yes, {"999", "1000"}, "1001"},
        SequenceCase{"Suffix",
                     "SN-0099X",
                     PromptAnswer::Yes,
                     {"SN-0099X", "SN-0100X", "SN-0101X"},
                     "SN-0102X"},
        SequenceCase{
            "LastRun", "12AB34CD", PromptAnswer::Yes, {"12AB34CD", "12AB35CD"}, "12AB36CD"},
        SequenceCase{"LeadingZeros", "A001", PromptAnswer::Yes, {"A001", "A002", "A003"}, "A004"},
        SequenceCase{"ChineseAround",
                     "电器007号",
                     PromptAnswer::Yes,
                     {"电器007号", "电器008号"},
                     "电器009号"},
        // Full-width digits are not digits: the number is used unchanged, and kept at exit.
        SequenceCase{
            "FullWidth", "ＳＮ１２３", PromptAnswer::Yes, {kUnchanged, kUnchanged}, "ＳＮ１２３"},
        SequenceCase{
            "FullWidthAfterAscii", "A7１２", PromptAnswer::Yes, {"A7１２", "A8１２"}, "A9１２"},
        SequenceCase{"NoDigitsYes", "ABC", PromptAnswer::Yes, {kUnchanged, kUnchanged}, "ABC"},
        SequenceCase{"NoDigitsNo", "ABC", PromptAnswer::No, {kUnchanged, kUnchanged}, kUnchanged},
        SequenceCase{"TwentyDigits",
                     "SN99999999999999999999",
                     PromptAnswer::Yes,
                     {"SN99999999999999999999", "SN100000000000000000000"},
                     "SN100000000000000000001"},
        SequenceCase{"LongWithZeros",
                     "00000000000000000000000000000123456789012",
                     PromptAnswer::Yes,
                     {"00000000000000000000000000000123456789012",
                      "00000000000000000000000000000123456789013"},
                     "00000000000000000000000000000123456789014"}),
    [](const testing::TestParamInfo<SequenceCase>& info) { return info.param.name; });

// "12AB34CD" splits into prefix "12AB", counter "34" and suffix "CD", with a format of one '0' per
// counter digit. With no digits, split returns false, empties prefix and counter, puts the whole
// text in the suffix and leaves the format as it was.
TEST(ProductNumbering, SplitTakesTheLastRunOfAsciiDigits) {
    ProductNumbering numbering;
    ASSERT_TRUE(numbering.split(QStringLiteral("12AB34CD")));
    EXPECT_EQ(numbering.NumberPrefix(), QStringLiteral("12AB"));
    EXPECT_EQ(numbering.NumberCounter(), QStringLiteral("34"));
    EXPECT_EQ(numbering.NumberSuffix(), QStringLiteral("CD"));
    EXPECT_EQ(numbering.NumberFormat(), QStringLiteral("00"));

    ASSERT_FALSE(numbering.split(QStringLiteral("ABC")));
    EXPECT_EQ(numbering.NumberPrefix(), QString());
    EXPECT_EQ(numbering.NumberCounter(), QString());
    EXPECT_EQ(numbering.NumberSuffix(), QStringLiteral("ABC"));
    EXPECT_EQ(numbering.NumberFormat(), QStringLiteral("00")) << "left as it was";
}

// With no digits, a Yes/No question comes first. Yes adds a second message naming the unique
// number. No returns false and turns numbering off. A later number with digits asks nothing,
// clears the unique number and starts counting at itself.
TEST(ProductNumbering, NoDigitsAsksAndTheAnswerDecides) {
    RecordingPrompter prompter;
    prompter.answers = {PromptAnswer::Yes};
    ProductNumbering numbering;
    EXPECT_TRUE(numbering.confirmSetUp(true, QStringLiteral("ABC"), prompter));
    ASSERT_EQ(prompter.shown.size(), 2);
    EXPECT_EQ(prompter.shown[0].title, QStringLiteral("系统信息"));
    EXPECT_EQ(prompter.shown[0].text,
              QStringLiteral("系统无法提取有效数字位，是否继续使用自动编号功能？"));
    EXPECT_EQ(prompter.shown[0].buttons, PromptButtons::YesNo);
    EXPECT_EQ(prompter.shown[0].icon, PromptIcon::Information);
    EXPECT_EQ(prompter.shown[1].text, QStringLiteral("系统记录测试结果将使用唯一的编号：ABC"));
    EXPECT_EQ(prompter.shown[1].icon, PromptIcon::Information);
    EXPECT_EQ(numbering.UniqueNumber(), QStringLiteral("ABC"));

    prompter.shown.clear();
    prompter.answers = {PromptAnswer::No};
    EXPECT_FALSE(numbering.confirmSetUp(true, QStringLiteral("XYZ"), prompter));
    EXPECT_EQ(prompter.shown.size(), 1);
    EXPECT_FALSE(numbering.AutoNumbering());

    prompter.shown.clear();
    EXPECT_TRUE(numbering.confirmSetUp(true, QStringLiteral("B01"), prompter));
    EXPECT_TRUE(prompter.shown.isEmpty());
    EXPECT_EQ(numbering.UniqueNumber(), QString()) << "a counter ends the unique number";
    EXPECT_EQ(numbering.advance(), QStringLiteral("B01"));
}

// With numbering off, nothing is asked, advanced or stored, even for a number that has digits.
TEST(ProductNumbering, NumberingOffGivesNothingToShowOrStore) {
    RecordingPrompter prompter;
    ProductNumbering numbering;
    EXPECT_FALSE(numbering.confirmSetUp(false, QStringLiteral("A001"), prompter));
    EXPECT_EQ(numbering.advance(), std::nullopt);
    EXPECT_EQ(numbering.numberToStore(), std::nullopt);
    EXPECT_TRUE(prompter.shown.isEmpty());
}

// The width is a minimum taken from the argument, not the text: "7" at width 3 becomes "008". A
// carry past the width adds a digit, so "9999" becomes "10000".
TEST(ProductNumbering, NextCounterKeepsTheWidthAndGrowsPastIt) {
    EXPECT_EQ(ProductNumbering::nextCounter(QStringLiteral("0099"), 4), QStringLiteral("0100"));
    EXPECT_EQ(ProductNumbering::nextCounter(QStringLiteral("9999"), 4), QStringLiteral("10000"));
    EXPECT_EQ(ProductNumbering::nextCounter(QStringLiteral("0"), 1), QStringLiteral("1"));
    EXPECT_EQ(ProductNumbering::nextCounter(QStringLiteral("7"), 3), QStringLiteral("008"));
}

namespace {

// The numbering over one run after another: each start reads config.ini and the stored number.
class NumberingRuns : public testing::Test {
protected:
    // Truncates and rewrites the file each time with CRLF lines under [system], so each case sees
    // only its own autoadd value.
    void writeAutoAdd(const char* value) {
        QFile config(dir.filePath(QStringLiteral("config.ini")));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
        config.write(QByteArray("[system]\r\nautoadd=") + value + "\r\n");
    }
    QString iniPath() const { return dir.filePath(QStringLiteral("config.ini")); }

    QTemporaryDir dir;
};

} // namespace

// Five products take A001 to A005, so A006 is stored at exit. The next run, reading the same ini
// and that stored value, shows A006 first.
TEST_F(NumberingRuns, ExitStoresTheNextNumberAndTheNextRunStartsThere) {
    writeAutoAdd("1");
    QString stored = QStringLiteral("A001");
    ProductNumbering first;
    first.startUpSetUp(iniPath(), stored);
    EXPECT_EQ(advanceTimes(first, 5),
              (std::vector<QString>{"A001", "A002", "A003", "A004", "A005"}));
    stored = first.numberToStore().value_or(stored);
    EXPECT_EQ(stored, QStringLiteral("A006"));

    ProductNumbering second;
    second.startUpSetUp(iniPath(), stored);
    EXPECT_EQ(second.advance(), QStringLiteral("A006"));
}

// Unlike confirmSetUp, start-up does not prompt: numbering stays on with the unique number.
// advance() gives nothing, yet numberToStore keeps "ABC" so it survives to the next run.
TEST_F(NumberingRuns, StartUpWithoutDigitsUsesTheNumberUnchangedWithoutAsking) {
    writeAutoAdd("1");
    ProductNumbering numbering;
    numbering.startUpSetUp(iniPath(), QStringLiteral("ABC"));
    EXPECT_TRUE(numbering.AutoNumbering());
    EXPECT_EQ(numbering.UniqueNumber(), QStringLiteral("ABC"));
    EXPECT_EQ(numbering.advance(), std::nullopt);
    EXPECT_EQ(numbering.numberToStore(), QStringLiteral("ABC"));
}

// Only the exact value "1" turns numbering on. "0", "2", an empty value, a non-number and a
// missing file all leave it off with nothing to store.
TEST_F(NumberingRuns, OnlyAutoAddOneSwitchesNumberingOn) {
    for (const char* value : {"0", "2", "", "x"}) {
        writeAutoAdd(value);
        ProductNumbering numbering;
        numbering.startUpSetUp(iniPath(), QStringLiteral("A001"));
        EXPECT_FALSE(numbering.AutoNumbering()) << value;
        EXPECT_EQ(numbering.numberToStore(), std::nullopt) << value;
    }
    ProductNumbering withoutFile;
    withoutFile.startUpSetUp(dir.filePath(QStringLiteral("none.ini")), QStringLiteral("A001"));
    EXPECT_FALSE(withoutFile.AutoNumbering());
}
