/*
 * Checks how TestRecord judges an item, and a whole record, from the stored columns alone. It also
 * checks how a tester slot becomes the stored item, and how the record key and the two date forms
 * are built. Items come from the local item helper, which fixes the parameter columns, so a case
 * varies only the kind, the pass flag, the output and the measured reading. The table-driven tests
 * loop over constant arrays and tag each failed expectation with the case name.
 */
#include "TestFixtures.h"

#include "records/TestRecord.h"
#include "tester/TestSlot.h"

#include <gtest/gtest.h>

namespace {

using Verdict = TestRecord::Verdict;

// Arguments fill the first four members in the order kind, output, measured, passed. The next
// three get fixed texts and the last stays empty, so a test that compares items compares only what
// it passed in.
TestRecord::Item item(int kind, bool passed, const char* output, const char* measured) {
    return {kind,
            QString::fromUtf8(output),
            QString::fromUtf8(measured),
            passed,
            QStringLiteral("3s"),
            QStringLiteral("25A"),
            QStringLiteral("100mΩ"),
            QString()};
}

// Whether an item got a result, and what it reads, from its stored columns alone.
struct ItemCase {
    const char* name;
    TestRecord::Item item;
    bool tested;
    Verdict verdict;
};

// A real kind counts as tested if it has a reading or a pass. Kind 0 is never tested, even with
// "*" in both reading columns. Readings made only of blanks count as absent, so "blanks of another
// program" is not tested.
const ItemCase kItemCases[] = {
    {"passed with readings", item(1, true, "25A", "85mΩ"), true, Verdict::Passed},
    {"failed with readings", item(3, false, "1500V", "18.00mA"), true, Verdict::Failed},
    {"failed, reading only", item(1, false, "", ">600mΩ"), true, Verdict::Failed},
    {"failed, applied value only", item(2, false, "500V", ""), true, Verdict::Failed},
    {"no readings, no pass", item(4, false, "", ""), false, Verdict::NotTested},
    {"blanks of another program", item(4, false, "   ", " "), false, Verdict::NotTested},
    {"passed without readings", item(5, true, "", ""), true, Verdict::Passed},
    {"slot without an item", item(0, true, "*", "*"), false, Verdict::NotTested},
};

TEST(TestRecordItems, TestedAndVerdictFollowTheStoredColumns) {
    for (const ItemCase& c : kItemCases) {
        EXPECT_EQ(c.item.tested(), c.tested) << c.name;
        EXPECT_EQ(c.item.verdict(), c.verdict) << c.name;
        // The static isTested, given the same four columns, must agree with the member tested()
        // for every case.
        EXPECT_EQ(TestRecord::isTested(c.item.kind, c.item.passed, c.item.output, c.item.measured),
                  c.tested)
            << c.name;
    }
}

// The record's verdict over its six slots.
struct RecordCase {
    const char* name;
    std::array<TestRecord::Item, kSlotCount> items;
    bool passed;
};

const TestRecord::Item kPassed = item(1, true, "25A", "85mΩ");
const TestRecord::Item kFailed = item(3, false, "1500V", "18.00mA");
const TestRecord::Item kFailedReadingOnly = item(1, false, "", ">600mΩ");
const TestRecord::Item kNotTested = item(4, false, "", "");
const TestRecord::Item kEmpty = item(0, true, "", "");
const TestRecord::Item kEmptyNotPassed = item(0, false, "", "");

// Slots of kind 0 are left out of the record's verdict whether or not their pass flag is set,
// which is why "empty slots carry no pass" still passes. Any item of a real kind that is not
// tested makes the record fail.
const RecordCase kRecordCases[] = {
    {"every item passed", {kPassed, kPassed, kEmpty, kEmpty, kEmpty, kEmpty}, true},
    {"one item failed", {kPassed, kFailed, kEmpty, kEmpty, kEmpty, kEmpty}, false},
    {"a reading present, failed",
     {kFailedReadingOnly, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty},
     false},
    {"an item not tested", {kPassed, kNotTested, kEmpty, kEmpty, kEmpty, kEmpty}, false},
    {"empty slots carry no pass",
     {kPassed, kEmptyNotPassed, kEmptyNotPassed, kEmpty, kEmpty, kEmptyNotPassed},
     true},
    {"all six in use and passed", {kPassed, kPassed, kPassed, kPassed, kPassed, kPassed}, true},
};

TEST(TestRecordVerdict, EveryItemInUseMustBeTestedAndPassed) {
    for (const RecordCase& c : kRecordCases) {
        TestRecord record;
        record.items = c.items;
        EXPECT_EQ(record.passed(), c.passed) << c.name;
    }
}

TEST(TestRecordVerdict, VerdictWordsAreTheOperatorsWords) {
    EXPECT_EQ(TestRecord::verdictName(Verdict::Passed), QStringLiteral("合格"));
    EXPECT_EQ(TestRecord::verdictName(Verdict::Failed), QStringLiteral("不合格"));
    EXPECT_EQ(TestRecord::verdictName(Verdict::NotTested), QStringLiteral("未测"));
}

// A slot at the end of its test becomes the item that is stored, whatever it held before.
TEST(TestRecordItems, AnItemTheTesterNeverReachedKeepsNoReadingsAndNoPass) {
    // The texts carry trailing blanks, as the tester pads its fields. The stored item must equal
    // item(1, true, "25A", "85mΩ"), so itemOf trims those blanks.
    TestSlot reached{1,
                     QStringLiteral("25A    "),
                     QStringLiteral("85mΩ    "),
                     true,
                     QStringLiteral("25A    "),
                     QStringLiteral("100mΩ   "),
                     QStringLiteral("        "),
                     QStringLiteral("3s  "),
                     1,
                     true};
    const TestRecord::Item stored = TestRecord::itemOf(reached);
    EXPECT_EQ(stored, item(1, true, "25A", "85mΩ"));
    EXPECT_EQ(stored.verdict(), Verdict::Passed);

    // Only the tested flag changes here. Although Passed stays true, the stored item loses both
    // readings and its pass, yet keeps its parameter column "100mΩ", trimmed.
    TestSlot notReached = reached;
    notReached.Tested = false;
    notReached.Passed = true;
    const TestRecord::Item untested = TestRecord::itemOf(notReached);
    EXPECT_EQ(untested.output, QString());
    EXPECT_EQ(untested.measured, QString());
    EXPECT_FALSE(untested.passed);
    EXPECT_EQ(untested.second, QStringLiteral("100mΩ"));
    EXPECT_EQ(untested.verdict(), Verdict::NotTested);

    // A default slot holds no item; storing it as passed keeps it from failing the record.
    TestSlot empty;
    EXPECT_TRUE(TestRecord::itemOf(empty).passed) << "a slot without an item counts as passed";
}

TEST(TestRecordKey, TheKeyJoinsCompanyDateClockAndProduct) {
    const TestRecord test = finishedTest();
    // The key is "A01" + "20120315" + "090507" + "P100", with the clock's colons dropped. keyOn
    // swaps only the date part. storedDate removes the dashes and shownDate puts them back.
    EXPECT_EQ(test.mainId, QStringLiteral("A0120120315090507P100"));
    EXPECT_EQ(test.keyOn(QDate(2020, 1, 2)), QStringLiteral("A0120200102090507P100"));
    EXPECT_EQ(TestRecord::storedDate(QStringLiteral("2012-03-15")), QStringLiteral("20120315"));
    EXPECT_EQ(TestRecord::shownDate(QStringLiteral("20120315")), QStringLiteral("2012-03-15"));
}

} // namespace
