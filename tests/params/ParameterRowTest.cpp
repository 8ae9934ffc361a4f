/*
 * Checks the mapping between a ParameterGroup and its 33-field database row. The shipped row must
 * read as defaultGroup(). Writing must emit the stored text of each kind, with blanks where a kind
 * has no field. Broken or short rows must give one problem text per fault while still reading
 * every slot they can. shippedRow is the reference row that the other tests damage one field at a
 * time.
 */
#include "params/ParameterRow.h"
#include "GroupOf.h"

#include <gtest/gtest.h>

using K = ItemKind;

namespace {

// Layout: number, frequency, continue flag, then six slots of five fields each (kind code, first,
// second, third, time). That gives 3 + 6 × 5 = 33 fields, and slot k's kind code sits at 3 + 5 ×
// (k − 1), e.g. position 8 for slot 2; position 16 is slot 3's third field and 21 is slot 4's.
QVariantList shippedRow(int number) {
    return {number, 50,  true,  1,      "25",    "500",  " ", "2",   2,     "1000",  "1",
            " ",    "2", 3,     "1500", "20.50", "冷态", "2", 4,     "220", "20.50", "动态",
            "2",    5,   "220", "1000", "6000",  "4",    6,   "220", "1.0", "20.0",  "4"};
}

} // namespace

TEST(ParameterRow, TheShippedRowReadsAsTheDefaultGroup) {
    const ParameterRow::Reading reading = ParameterRow::read(shippedRow(7));
    EXPECT_TRUE(reading.problems.isEmpty()) << reading.problems.join('\n').toStdString();
    ParameterGroup expected = defaultGroup();
    expected.number = 7;
    EXPECT_EQ(reading.group, expected);
}

TEST(ParameterRow, WritesTheStoredTextsOfEachKind) {
    ParameterGroup group = groupOf({{K::Ground, "25", "500", "ignored", "2"},
                                    {K::None, "1", "2", "3", "4"},
                                    {K::Leakage, "220", "0.04", "静态", "3"},
                                    {K::Startup, "100", "1.5", "2.5", "5"}},
                                   false, false);
    group.number = 12;
    // Unused texts are written as a single space and an unused time as an empty text. Ground's
    // third becomes " " although the group holds "ignored", the None slot writes code 0 with
    // blanks, and the default-constructed slots 5 and 6 do the same.
    const QVariantList expected{12,  60,    false, 1,     "25", "500", " ",    "2",    0,
                                " ", " ",   " ",   "",    4,    "220", "0.04", "静态", "3",
                                6,   "100", "1.5", "2.5", "5",  0,     " ",    " ",    " ",
                                "",  0,     " ",   " ",   " ",  ""};
    const QVariantList row = ParameterRow::write(group);
    ASSERT_EQ(row.size(), 33);
    for (int i = 0; i < 33; ++i) {
        EXPECT_EQ(row[i].toString(), expected[i].toString()) << "field " << i;
    }
    // The round trip only matches after the same losses are made on the group: the Ground third
    // text is dropped on writing, and a None slot that held texts comes back as an empty slot.
    ParameterGroup readBack = ParameterRow::read(row).group;
    group.items[0].third.clear();
    group.items[1] = {};
    EXPECT_EQ(readBack, group);
}

TEST(ParameterRow, BrokenRowsSayWhatIsWrongAndReadWhatTheyCan) {
    struct Case {
        const char* name;
        int position;
        QVariant value;
        const char* problem;
    };
    const Case cases[] = {
        {"kind above 6", 8, 7, "第 2 项的项目代码“7”无效"},
        {"negative kind", 8, -1, "第 2 项的项目代码“-1”无效"},
        {"unreadable kind", 8, QStringLiteral("x"), "第 2 项的项目代码“x”无效"},
        {"withstand mode", 16, QStringLiteral("热态"), "第 3 项的方式“热态”无效"},
        {"leakage mode", 21, QStringLiteral(" "), "第 4 项的方式“ ”无效"},
        {"frequency", 1, QStringLiteral("fifty"), "频率“fifty”不是数值"},
        {"flag", 2, QStringLiteral("maybe"), "遇不合格项“maybe”不是是/否值"},
    };
    // Each case damages one field of the shipped row; only that fault is reported, and slot 1,
    // which none of these positions touch, still reads as its default.
    for (const Case& c : cases) {
        QVariantList row = shippedRow(1);
        row[c.position] = c.value;
        const ParameterRow::Reading reading = ParameterRow::read(row);
        EXPECT_EQ(reading.problems, QStringList{QString::fromUtf8(c.problem)}) << c.name;
        EXPECT_EQ(reading.group.items[0], defaultGroup().items[0]) << c.name;
    }
    // With two faults both are reported; the slot with the bad kind code reads as None, and the
    // bad withstand mode reads back as the default group's mode for that slot.
    QVariantList row = shippedRow(1);
    row[8] = 9;
    row[16] = QStringLiteral("热态");
    const ParameterRow::Reading reading = ParameterRow::read(row);
    EXPECT_EQ(reading.group.items[1].kind, K::None);
    EXPECT_EQ(reading.group.items[2].third, QStringLiteral("冷态"));
    EXPECT_EQ(reading.problems.size(), 2);
}

TEST(ParameterRow, ARowTooShortReadsAsAnEmptyGroup) {
    // Too few fields stop the reading of every slot, so the item list equals that of a
    // default-constructed group.
    const ParameterRow::Reading reading = ParameterRow::read({1, 50, true});
    EXPECT_EQ(reading.problems, QStringList{QStringLiteral("只有 3 个字段，应有 33 个")});
    EXPECT_EQ(reading.group.items, ParameterGroup{}.items);
}
