/*
 * Checks ReportLayout and ReportBlock against hand-written expectations. It covers the exact
 * operations of one block, where item rows go, how blocks pair up on pages, and how a TestRecord
 * becomes a block's printed texts. The helpers build expected ops from the paper form's millimetre
 * coordinates. They also reduce item rows to strings, so a mismatch shows which text moved.
 */
#include "printing/ReportLayout.h"
#include "printing/ReportBlock.h"
#include "records/TestRecord.h"
#include "tester/TestSlot.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using Op = ReportOp;

// The grid of one block, written out from the paper form rather than from the code's tables.
std::vector<Op> gridAt(double offset) {
    std::vector<Op> ops;
    // Three header rows from 15 to 45, six 10 mm item rows from 45 to 105, then a 7 mm footer row
    // closing at 112.
    for (double y : {15, 25, 35, 45, 55, 65, 75, 85, 95, 105, 112}) {
        ops.push_back(Op::line(15, y + offset, 185, y + offset));
    }
    ops.push_back(Op::line(15, 15 + offset, 15, 112 + offset));
    // The dividers at 45 and 145 split only the header rows into label and value cells; the one at
    // 115 runs down through the item rows, and only the outer sides reach 112.
    ops.push_back(Op::line(45, 15 + offset, 45, 45 + offset));
    ops.push_back(Op::line(115, 15 + offset, 115, 105 + offset));
    ops.push_back(Op::line(145, 15 + offset, 145, 45 + offset));
    ops.push_back(Op::line(185, 15 + offset, 185, 112 + offset));
    return ops;
}

ReportBlock headedBlock() {
    ReportBlock block;
    block.corporation = QStringLiteral("华南电器");
    block.corporationNo = QStringLiteral("A01");
    block.productName = QStringLiteral("电饭煲");
    block.productType = QStringLiteral("CFXB40");
    block.productNo = QStringLiteral("P100");
    block.testDate = QStringLiteral("2012-03-05");
    block.testName = QStringLiteral("张三");
    block.time = QStringLiteral("09:05:07");
    block.lineNo = QStringLiteral("L3");
    return block;
}

ReportBlock::Item item(int kind, const QString& tag, const QString& verdict = "合格") {
    // Every column's text is the tag plus its own suffix, so a text drawn in the wrong column
    // shows by its suffix.
    return {kind, tag + "p1", tag + "p2", tag + "t", tag + "set", tag + "val", verdict};
}

// The item texts of a page, each as "y x size text", in drawing order.
QStringList itemTexts(const std::vector<Op>& ops) {
    QStringList texts;
    for (const Op& op : ops) {
        // Taking y modulo 150 folds a lower block onto the first. The 47 to 97 band then holds
        // only item-row texts (first row at 47, sixth at 97), leaving out header texts at 37 and
        // below and footer texts at 107.
        const double y = std::fmod(op.y, 150);
        if (op.kind == Op::Kind::Text && y >= 47 && y <= 97) {
            texts.append(QStringLiteral("%1 %2 %3 %4 %5")
                             .arg(op.y)
                             .arg(op.x)
                             .arg(op.points)
                             .arg(op.text)
                             .arg(op.right));
        }
    }
    return texts;
}

QStringList rowOf(double y, const QString& name, const QString& tag,
                  const QString& verdict = "合格") {
    // Each string is "y x size text right", with the name in 18-point type and the other cells in
    // 15-point; for example, the row at 47 with tag a has "47 38 15 ap1 58".
    const QString at = QString::number(y);
    // Each text runs up to the next, the time up to the middle divider.
    return {at + " 18 18 " + name + " 38",     at + " 38 15 " + tag + "p1 58",
            at + " 58 15 " + tag + "p2 98",    at + " 98 15 " + tag + "t 115",
            at + " 118 15 " + tag + "set 138", at + " 138 15 " + tag + "val 165",
            at + " 165 15 " + verdict + " 185"};
}

} // namespace

TEST(ReportLayout, ABlockWithEverySlotEmptyHasTheHeaderTheGridAndTheFooterOnly) {
    std::vector<Op> expected = {
        Op::textAt(18, 17, 18, "公司名称", 45),   Op::textAt(48, 17, 18, "华南电器", 115),
        Op::textAt(118, 17, 18, "公司代码", 145), Op::textAt(148, 17, 18, "A01", 185),
        Op::textAt(18, 27, 18, "产品名称", 45),   Op::textAt(48, 27, 18, "电饭煲", 115),
        Op::textAt(118, 27, 18, "型号规格", 145), Op::textAt(148, 27, 18, "CFXB40", 185),
        Op::textAt(18, 37, 18, "产品编号", 45),   Op::textAt(48, 37, 18, "P100", 115),
        Op::textAt(118, 37, 18, "测试日期", 145), Op::textAt(148, 37, 18, "2012-03-05", 185),
    };
    const std::vector<Op> grid = gridAt(0);
    expected.insert(expected.end(), grid.begin(), grid.end());
    // Footer texts are 10-point at y 107, inside the 105 to 112 footer row.
    expected.push_back(Op::textAt(18, 107, 10, "操作员：张三", 68));
    expected.push_back(Op::textAt(68, 107, 10, "测试时间：09:05:07", 138));
    expected.push_back(Op::textAt(138, 107, 10, "流水线号：L3", 185));

    EXPECT_EQ(ReportLayout::block(headedBlock(), 0), expected);
}

// A stored record prints under its footer whether its seal held when it was read; the current
// test, read from no file, prints no such line.
TEST(ReportLayout, AStoredRecordsSealMarkStandsUnderTheFooter) {
    TestRecord record;
    record.sealMark = "被修改";
    const ReportBlock block = ReportBlock::ofRecord(record);
    EXPECT_EQ(block.sealMark, QStringLiteral("被修改"));
    for (const double offset : {0.0, ReportLayout::kSecondBlockOffset}) {
        const std::vector<Op> ops = ReportLayout::block(block, offset);
        ASSERT_FALSE(ops.empty());
        // The seal line is the block's last op, at 113: below the footer texts at 107 and the
        // grid's closing line at 112, shifted with the block in either position.
        EXPECT_EQ(ops.back(), Op::textAt(138, 113 + offset, 10, "校验：被修改", 185));
        // The count keeps the seal line from being drawn more than once.
        EXPECT_EQ(std::count(ops.begin(), ops.end(), ops.back()), 1);
    }
}

TEST(ReportLayout, ItemRowsFollowEachOtherInSlotOrderWithoutGaps) {
    struct Case {
        const char* name;
        std::array<ReportBlock::Item, kSlotCount> items;
        QStringList rows;
    };
    // Rows are packed from y 47 in slot order whichever slots are filled, so slot 2 of the first
    // case lands in the second row at 57; kinds 0, negative or above 6 take no row.
    const Case cases[] = {
        {"slots 0 and 2 only",
         {item(1, "a"), item(0, "b"), item(3, "c", "不合格"), item(0, "d"), item(0, "e"),
          item(0, "f")},
         rowOf(47, "接地", "a") + rowOf(57, "耐压", "c", "不合格")},
        {"six items",
         {item(1, "a"), item(2, "b"), item(3, "c"), item(4, "d"), item(5, "e"),
          item(6, "f", "未测")},
         rowOf(47, "接地", "a") + rowOf(57, "绝缘", "b") + rowOf(67, "耐压", "c") +
             rowOf(77, "泄漏", "d") + rowOf(87, "功率", "e") + rowOf(97, "启动", "f", "未测")},
        {"kinds outside 1 to 6 take no row",
         {item(7, "a"), item(-1, "b"), item(0, "c"), item(2, "d"), item(0, "e"), item(0, "f")},
         rowOf(47, "绝缘", "d")},
    };
    for (const Case& c : cases) {
        ReportBlock block = headedBlock();
        block.items = c.items;
        EXPECT_EQ(itemTexts(ReportLayout::block(block, 0)), c.rows) << c.name;
    }
}

TEST(ReportLayout, BlocksGoTwoToAPageWithNoPageAfterTheLast) {
    for (int count = 1; count <= 5; ++count) {
        std::vector<ReportBlock> blocks;
        for (int i = 0; i < count; ++i) {
            ReportBlock block = headedBlock();
            block.testName = QString::number(i);
            block.items[0] = item(1, QString::number(i));
            blocks.push_back(block);
        }
        std::vector<Op> expected;
        for (int i = 0; i < count; ++i) {
            // Even-indexed blocks sit at the top of a page and odd ones 150 mm lower. A NewPage op
            // goes only before an even-indexed block after the first, so the document never ends
            // with an empty page.
            const double offset = i % 2 == 0 ? 0 : 150;
            if (i > 0 && i % 2 == 0) {
                expected.push_back(Op::newPage());
            }
            const std::vector<Op> one = ReportLayout::block(blocks[static_cast<size_t>(i)], 0);
            for (Op op : one) {
                op.y += offset;
                // Only lines have a second point, so y2 is shifted for them alone.
                op.y2 += op.kind == Op::Kind::Line ? offset : 0;
                expected.push_back(op);
            }
        }
        EXPECT_EQ(ReportLayout::document(blocks), expected) << count << " blocks";
    }
}

TEST(ReportLayout, ThreeRecordsTakeTwoPagesAndTheSecondBlockSitsLower) {
    const std::vector<ReportBlock> blocks(3, headedBlock());
    const std::vector<Op> ops = ReportLayout::document(blocks);
    std::vector<std::vector<Op>> pages(1);
    for (const Op& op : ops) {
        if (op.kind == Op::Kind::NewPage) {
            pages.emplace_back();
        } else {
            pages.back().push_back(op);
        }
    }
    ASSERT_EQ(pages.size(), 2u);
    auto has = [](const std::vector<Op>& page, const Op& wanted) {
        return std::find(page.begin(), page.end(), wanted) != page.end();
    };
    EXPECT_TRUE(has(pages[0], Op::line(15, 15, 185, 15)));
    // Page one holds the lower block's left border from 165 to 262 (its 15 to 112 shifted by 150)
    // and its footer at 257. Page two holds only the third block at offset 0, so it has the line
    // at 112 but nothing at 165.
    EXPECT_TRUE(has(pages[0], Op::line(15, 165, 15, 262)));
    EXPECT_TRUE(has(pages[0], Op::textAt(18, 257, 10, "操作员：张三", 68)));
    EXPECT_TRUE(has(pages[1], Op::line(15, 112, 185, 112)));
    EXPECT_FALSE(has(pages[1], Op::line(15, 165, 185, 165)));
}

TEST(ReportBlock, TheCurrentTestPrintsItsRecord) {
    std::array<TestSlot, kSlotCount> testSlots{};
    testSlots[1] = {3,          "1500V  ",  "18.00mA ", false, "1500V  ",
                    "10mA    ", "0.5mA   ", "3s  ",     3,     true};
    testSlots[2] = {4, "", "", false, "250V   ", "5mA     ", "", "2s  ", 4, false};
    TestRecord test;
    test.corporation = QStringLiteral("华南电器");
    test.corporationNo = QStringLiteral("A01");
    test.productName = QStringLiteral("电饭煲");
    test.productType = QStringLiteral("CFXB40");
    test.productNo = QStringLiteral("P100");
    test.testDate = QStringLiteral("20120305");
    test.testTime = QStringLiteral("16:40:01");
    test.testName = QStringLiteral("张三");
    test.lineNo = QStringLiteral("L3");
    for (size_t s = 0; s < testSlots.size(); ++s) {
        test.items[s] = TestRecord::itemOf(testSlots[s]);
    }

    const ReportBlock block = ReportBlock::ofRecord(test);
    const QStringList header = {block.corporation, block.corporationNo, block.productName,
                                block.productType, block.productNo,     block.testDate,
                                block.testName,    block.time,          block.lineNo};
    // The stored date 20120305 prints as 2012-03-05, and the block's time comes from testTime.
    EXPECT_EQ(header, QStringList({"华南电器", "A01", "电饭煲", "CFXB40", "P100", "2012-03-05",
                                   "张三", "16:40:01", "L3"}));
    const ReportBlock::Item& tested = block.items[1];
    // The slot strings' trailing padding is gone in the printed item, so "10mA    " prints as
    // "10mA".
    EXPECT_EQ(QStringList({tested.first, tested.second, tested.time, tested.applied,
                           tested.measured, tested.verdict}),
              QStringList({"1500V", "10mA", "3s", "1500V", "18.00mA", "不合格"}));
    EXPECT_EQ(block.items[2].verdict, QStringLiteral("未测"));
    // An empty slot keeps kind 0, which the layout gives no row.
    EXPECT_EQ(block.items[0].kind, 0);
}

TEST(ReportBlock, AStoredRecordPrintsItsColumnsAndItsDateWithDashes) {
    struct DateCase {
        const char* stored;
        const char* printed;
    };
    // An eight-digit date gains dashes after the year and the month; an empty stored date stays
    // empty.
    for (const DateCase& c : {DateCase{"20120315", "2012-03-15"},
                              DateCase{"19991231", "1999-12-31"}, DateCase{"", ""}}) {
        TestRecord record;
        record.testDate = QString::fromUtf8(c.stored);
        EXPECT_EQ(ReportBlock::ofRecord(record).testDate, QString::fromUtf8(c.printed)) << c.stored;
    }

    TestRecord record;
    record.corporation = "华南电器";
    record.corporationNo = "A01";
    record.productName = "电饭煲";
    record.productType = "CFXB40";
    record.productNo = "P100";
    record.testTime = "09:05:07";
    record.testName = "张三";
    record.lineNo = "L3";
    // The printed columns reorder the stored fields: ">500MΩ" prints as the measured value and
    // "2MΩ" as the second column. The verdict follows the stored flag: true prints 合格, and false
    // with a reading prints 不合格. Item 4, with empty readings, prints 未测. The last stored field
    // appears in no column.
    record.items[1] = {2, "500V", ">500MΩ", true, "5s", "500V", "2MΩ", "x"};
    record.items[3] = {3, "1500V", "18.00mA", false, "3s", "1500V", "10mA", "0.5mA"};
    record.items[4] = {4, "", "", false, "2s", "250V", "5mA", ""};
    const ReportBlock block = ReportBlock::ofRecord(record);
    EXPECT_EQ(
        QStringList({block.corporation, block.corporationNo, block.productName, block.productType,
                     block.productNo, block.testName, block.time, block.lineNo}),
        QStringList({"华南电器", "A01", "电饭煲", "CFXB40", "P100", "张三", "09:05:07", "L3"}));
    auto columns = [](const ReportBlock::Item& item) {
        return QStringList({QString::number(item.kind), item.first, item.second, item.time,
                            item.applied, item.measured, item.verdict});
    };
    EXPECT_EQ(columns(block.items[1]),
              QStringList({"2", "500V", "2MΩ", "5s", "500V", ">500MΩ", "合格"}));
    EXPECT_EQ(columns(block.items[3]),
              QStringList({"3", "1500V", "10mA", "3s", "1500V", "18.00mA", "不合格"}));
    EXPECT_EQ(columns(block.items[4]), QStringList({"4", "250V", "5mA", "2s", "", "", "未测"}));
}
