/*
 * Exercises ParameterGroups over a fresh copy of the shipped settings database: selecting,
 * loading, confirming and cancelling groups, and what each leaves in the file, on the tester line
 * and in the summary panel. The tests show the order confirm keeps: a failed check changes nothing
 * anywhere, a group without a row throws before anything is stored, and a line failure comes only
 * after the group and the current group number are stored.
 */
#include "params/ParameterGroups.h"
#include "GroupOf.h"
#include "ShippedParameterGroups.h"
#include "common/AppError.h"
#include "common/AppState.h"
#include "params/ParameterFrame.h"
#include "platform/Database.h"
#include "settings/Defaults.h"
#include "settings/ParaSet.h"
#include "settings/SoftSet.h"
#include "support/ShippedAppDir.h"
#include "tester/ParameterSummary.h"

#include <gtest/gtest.h>

namespace {

// The parameter groups of a fresh copy of the shipped settings database, with the tester line
// and the summary panel recorded.
class ParameterGroupsTest : public testing::Test, public ShippedParameterGroups {
protected:
    // What a later reader of the file finds.
    QVariantList storedRow(int group) {
        // A separate connection reads what confirm wrote to the file, independent of any state the
        // object under test holds.
        Database reader;
        reader.open(appDir.file(QStringLiteral("sysset.mdb")), Defaults::databasePassword());
        return ParaSet(reader).row(group);
    }
    int storedGroupNow() {
        Database reader;
        reader.open(appDir.file(QStringLiteral("sysset.mdb")), Defaults::databasePassword());
        return SoftSet(reader).number(QLatin1String(SoftSetField::GroupNow));
    }
};

} // namespace

TEST_F(ParameterGroupsTest, EveryShippedGroupHoldsTheDefaultSequence) {
    // The shipped file has rows for groups 1 to 99, each holding the default six-item sequence.
    ASSERT_EQ(groups->groupCount(), 99);
    for (int group = 1; group <= 99; ++group) {
        groups->selectGroup(group);
        const ParameterRow::Reading reading = groups->loadGroup();
        EXPECT_TRUE(reading.problems.isEmpty());
        ParameterGroup expected = defaultGroup();
        // loadGroup fills in the group's number, so the expected default must carry it too.
        expected.number = group;
        EXPECT_EQ(reading.group, expected) << group;
    }
}

TEST_F(ParameterGroupsTest, ConfirmStoresShowsAndSendsTheGroup) {
    groups->selectGroup(42);
    const ParameterGroup group = groupOf({{ItemKind::Leakage, "250", "0.5", "静态", "5"},
                                          {ItemKind::None, "", "", "", ""},
                                          {ItemKind::Startup, "100", "2.5", "10.0", "3"}},
                                         false, false);
    // No value returned means the check passed and the group went through.
    EXPECT_FALSE(groups->confirm(group).has_value());

    EXPECT_EQ(storedGroupNow(), 42);
    const QVariantList row = storedRow(42);
    // Column 1 holds 60 for the frequency and column 2 false for continuing; each slot then takes
    // five columns, a kind code and four texts, an empty slot keeping one space in its first
    // three; column 13 is the third slot's kind, 6, and 16 its third text.
    EXPECT_EQ(row.mid(1, 12),
              (QVariantList{60, false, 4, "250", "0.5", "静态", "5", 0, " ", " ", " ", ""}));
    EXPECT_EQ(row.value(13).toInt(), 6);
    EXPECT_EQ(row.value(16).toString(), QStringLiteral("10.0"));

    ParameterGroup sentGroup = group;
    sentGroup.number = 42;
    ASSERT_EQ(sent.size(), 2);
    // The line gets the command #S and then the frame built from the group with its number set.
    EXPECT_EQ(sent[0], QByteArray("#S"));
    EXPECT_EQ(sent[1], ParameterFrame::build(sentGroup));

    EXPECT_EQ(headings, QStringList{QStringLiteral("第42组  频率60Hz  遇不合格项停止")});
    EXPECT_EQ(testSlots[0].Kind, 4);
    // Panel texts are padded to fixed widths, seven characters for the first parameter with its
    // unit and eight for the third; an empty slot shows blanks and kind 0.
    EXPECT_EQ(testSlots[0].ParamFirst, QStringLiteral("250V   "));
    EXPECT_EQ(testSlots[0].ParamThird, QStringLiteral("静态      "));
    EXPECT_EQ(testSlots[1].Kind, 0);
    EXPECT_EQ(testSlots[1].ParamFirst, QStringLiteral("       "));
    EXPECT_EQ(testSlots[2].ParamThird, QStringLiteral("10.0A   "));
    EXPECT_EQ(testSlots[3].Kind, 0);
}

TEST_F(ParameterGroupsTest, AFailedCheckStoresAndSendsNothing) {
    groups->selectGroup(3);
    const auto failure =
        groups->confirm(groupOf({{ItemKind::Ground, "31", "500", "", "2"}}, true, true));
    ASSERT_TRUE(failure.has_value());
    // The message names the item and the valid range of 3 to 30 A for the first parameter.
    EXPECT_EQ(failure->message, QStringLiteral("第 1 项 第一参数无效 有效范围为 3-30A"));
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_TRUE(headings.isEmpty());
    // The stored current group stays 1 and group 3's row keeps its shipped third-slot kind 3.
    EXPECT_EQ(storedGroupNow(), 1);
    EXPECT_EQ(storedRow(3).value(13).toInt(), 3);
    EXPECT_EQ(testSlots[0], TestSlot{});
}

TEST_F(ParameterGroupsTest, CancelReturnsToTheStoredGroup) {
    groups->selectGroup(17);
    // Selecting moves only app.GroupNow; cancel restores it from the stored value.
    EXPECT_EQ(app.GroupNow, 17);
    groups->cancel();
    EXPECT_EQ(app.GroupNow, 1);
}

TEST_F(ParameterGroupsTest, AGroupWithoutARowIsRefusedBeforeAnythingIsStored) {
    // The shipped file has no row 100, so both calls throw and leave the stored group and the line
    // untouched.
    groups->selectGroup(100);
    EXPECT_THROW(groups->loadGroup(), AppError);
    EXPECT_THROW(groups->confirm(ParameterGroup{}), AppError);
    EXPECT_EQ(storedGroupNow(), 1);
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(ParameterGroupsTest, APortFailureComesAfterTheGroupIsStoredAndSaysSo) {
    // With lineFailure set, confirm must throw with the same number and a description saying the
    // group was saved but not sent, so the tester keeps its old parameters.
    lineFailure = AppError(ErrorNumber::PortNotOpen, QStringLiteral("串口 Com1 未打开，无法发送"));
    groups->selectGroup(5);
    try {
        groups->confirm(ParameterGroup{});
        FAIL() << "no error";
    } catch (const AppError& error) {
        EXPECT_EQ(error.number(), ErrorNumber::PortNotOpen);
        EXPECT_EQ(error.description(),
                  QStringLiteral("第5组参数已保存，但没有发送到测试仪（串口 Com1 未打开，无法发送）"
                                 "，测试仪仍按原来的参数测试。"));
    }
    // The store came before the send: the current group is 5 and its first slot kind is 0 from the
    // empty group.
    EXPECT_EQ(storedGroupNow(), 5);
    EXPECT_EQ(storedRow(5).value(3).toInt(), 0);
}
