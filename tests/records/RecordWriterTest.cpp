/*
 * Tests RecordWriter and WorkbookRow against the shipped record databases and a built test result.
 * RecordWriterLayouts runs the same checks on two tables: record.mdb, written with WriteRecord and
 * holding a barcode column, and sendtmp.mdb, written with WritePending and one column shorter, so
 * every item column sits one place lower. testEndedAfterGround drives a real ResultBoard with
 * hand-made result frames to build a record whose test stopped after its first item. The
 * WorkbookRow tests check the 32 cells one record gives a workbook row, including how items the
 * tester never reached read.
 */
#include "TestFixtures.h"

#include "platform/Database.h"
#include "platform/RecordSet.h"
#include "records/RecordColumns.h"
#include "records/RecordWriter.h"
#include "records/WorkbookRow.h"
#include "settings/Defaults.h"
#include "support/ShippedAppDir.h"
#include "tester/ParameterSummary.h"
#include "tester/ResultBoard.h"

#include <gtest/gtest.h>

namespace {

// itemBase is the column of slot 0's first field; with slots 0 to 5 of eight fields each, 18 + 48
// = 66 and 17 + 48 = 65 end exactly at columns.
struct TableLayout {
    const char* file;
    bool withBarcode;
    int columns;
    int itemBase;
};

class RecordWriterLayouts : public testing::TestWithParam<TableLayout> {
protected:
    // RecordSet is built only after the database is open, which is why it lives in an optional and
    // is emplaced here.
    RecordSet& open() {
        db.open(appDir.file(QString::fromUtf8(GetParam().file)), Defaults::databasePassword());
        table.emplace(db, QStringLiteral("record"));
        return *table;
    }
    // withBarcode chooses the writer: WriteRecord for the record table, WritePending for the
    // pending table.
    void write(RecordSet& t, const TestRecord& test) {
        if (GetParam().withBarcode) {
            RecordWriter::WriteRecord(t, test);
        } else {
            RecordWriter::WritePending(t, test);
        }
    }

    ShippedAppDir appDir;
    Database db;
    std::optional<RecordSet> table;
};

// Builds the 13-byte frame ResultBoard::DecodeResult reads: slot at byte 2, a fail mask of 1 <<
// slot at byte 3 when failed, kind at byte 4, and set value and reading low byte first. A reading
// of 850 (0x352) puts 0x52 in byte 8 and 0x03 in byte 9.
QByteArray resultFrame(int slot, int kind, int setValue, int reading, bool passed) {
    QByteArray frame(13, '\0');
    frame[0] = 'Y';
    frame[2] = static_cast<char>(slot);
    frame[3] = static_cast<char>(passed ? 0 : 1 << slot);
    frame[4] = static_cast<char>(kind);
    frame[6] = static_cast<char>(setValue & 0xFF);
    frame[7] = static_cast<char>(setValue >> 8);
    frame[8] = static_cast<char>(reading & 0xFF);
    frame[9] = static_cast<char>(reading >> 8);
    return frame;
}

// Group: ground, withstand, leakage in slots 0 to 2, nothing after. The first product passes all
// three; the next test ends after its ground item, failed (the group stops at a failed item) or
// not.
TestRecord testEndedAfterGround(bool groundPassed) {
    ResultBoard board;
    // The row starts with three leading values, then five per slot; slots 3 onward get kind 0 and
    // blank texts so fillTestSlots sees them as empty.
    QVariantList row{1, 50, false};
    const QVariantList items[] = {
        {1, "25", "100", " ", "3"}, {3, "1500", "10", "冷态", "3"}, {4, "220", "0.5", "静态", "3"}};
    for (const QVariantList& item : items) {
        row << item;
    }
    for (int empty = 3; empty < kSlotCount; ++empty) {
        row << 0 << " "
            << " "
            << " "
            << "";
    }
    ParameterSummary(row).fillTestSlots(board.TestSlots);
    // Each frame is decoded and then rendered, so the slot holds both the reading and its display
    // text.
    const auto show = [&board](const QByteArray& frame) {
        board.DecodeResult(frame);
        board.BuildResultText();
    };
    board.beginTest();
    show(resultFrame(0, 1, 25, 850, true));
    show(resultFrame(1, 3, 1500, 180, true));
    show(resultFrame(2, 4, 220, 40, true));
    board.beginTest();
    // Only the ground frame of the second test arrives; its reading of 6001 is stored as ">600mΩ"
    // in the test below.
    show(resultFrame(0, 1, 25, 6001, groundPassed));
    TestRecord test = finishedTest();
    // The items come from the board's slots, so they carry whatever the board kept or cleared
    // between the two tests.
    for (size_t s = 0; s < test.items.size(); ++s) {
        test.items[s] = TestRecord::itemOf(board.TestSlots[s]);
    }
    return test;
}

} // namespace

TEST_P(RecordWriterLayouts, RowHoldsTheHeaderByPositionAndTheItemsTrimmed) {
    RecordSet& t = open();
    // The open table's field count shows that the right layout was opened before any column is
    // read by position.
    ASSERT_EQ(t.fieldCount(), GetParam().columns);
    write(t, finishedTest());
    t.MoveLast();
    const QStringList header = {"A0120120315090507P100",
                                "华南电器",
                                "A01",
                                "20120315",
                                "09:05:07",
                                "电饭煲",
                                "CFXB40",
                                "P100"};
    // The first eight columns are read by position, since both layouts share them.
    for (int i = 0; i < header.size(); ++i) {
        EXPECT_EQ(t.Fields(i).toString(), header[i]) << i;
    }
    EXPECT_EQ(t.Fields("testname").toString(), QStringLiteral("张三"));
    EXPECT_EQ(t.Fields("lineno").toString(), QStringLiteral("L3"));
    EXPECT_EQ(t.Fields("orderno").toString(), QStringLiteral("D77"));
    EXPECT_EQ(t.Fields("checkno").toString(), QStringLiteral("Q8"));
    EXPECT_EQ(t.Fields("blocknum").toString(), QStringLiteral("500"));
    EXPECT_FALSE(t.Fields("allpass").toBool());
    const int b = GetParam().itemBase;
    const QVariantList ground = {1, "25A", "85mΩ", true, "3s", "100mΩ", "25A", ""};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(t.Fields(b + i).toString(), ground[i].toString()) << i;
    }
    // Slot 1 begins at b + 8; its reading is two fields in and its pass flag three.
    EXPECT_EQ(t.Fields(b + 8 + 2).toString(), QStringLiteral("18.00mA"));
    EXPECT_FALSE(t.Fields(b + 8 + 3).toBool());
    // An empty slot keeps its texts and its pass flag.
    const int empty = b + 8 * 5;
    // Slot 5 never holds an item, yet its texts are "*", it passes, and its last field is empty
    // text, not NULL.
    EXPECT_EQ(t.Fields(empty).toInt(), 0);
    EXPECT_EQ(t.Fields(empty + 1).toString(), QStringLiteral("*"));
    EXPECT_EQ(t.Fields(empty + 2).toString(), QStringLiteral("*"));
    EXPECT_TRUE(t.Fields(empty + 3).toBool());
    EXPECT_EQ(t.Fields(empty + 4).toString(), QString());
    EXPECT_FALSE(t.Fields(empty + 4).isNull());
}

TEST_P(RecordWriterLayouts, BlankFieldsAreStoredAsEmptyTextsAndAllPassedIsTrue) {
    RecordSet& t = open();
    TestRecord test;
    // Only item 1 failed in finishedTest, so marking it passed makes every item pass and allpass
    // turn true.
    test.items = finishedTest().items;
    test.items[1].passed = true;
    write(t, test);
    t.MoveLast();
    // Empty strings are written as empty texts, never as NULL.
    for (const char* column : {"corporation", "productname", "testname", "blocknum", "mainid"}) {
        EXPECT_FALSE(t.Fields(QLatin1String(column)).isNull()) << column;
        EXPECT_EQ(t.Fields(QLatin1String(column)).toString(), QString()) << column;
    }
    EXPECT_TRUE(t.Fields("allpass").toBool());
}

// Items the tester never reached carry nothing of the product before: no readings, no pass.
TEST_P(RecordWriterLayouts, ItemsNotReachedAreStoredWithoutReadingsAndNotPassed) {
    RecordSet& t = open();
    write(t, testEndedAfterGround(false));
    t.MoveLast();
    EXPECT_FALSE(t.Fields("allpass").toBool());
    const int b = GetParam().itemBase;
    EXPECT_EQ(t.Fields(b + 2).toString(), QStringLiteral(">600mΩ"));
    EXPECT_FALSE(t.Fields(b + 3).toBool());
    // Slots 1 and 2 keep their kind and their three-second time but lose readings and pass, though
    // the first test passed them.
    for (const int slot : {1, 2}) {
        const int at = b + RecordColumns::kItemColumns * slot;
        EXPECT_EQ(t.Fields(at).toInt(), slot == 1 ? 3 : 4) << slot;
        EXPECT_EQ(t.Fields(at + 1).toString(), QString()) << slot;
        EXPECT_EQ(t.Fields(at + 2).toString(), QString()) << slot;
        EXPECT_FALSE(t.Fields(at + 3).toBool()) << slot;
        EXPECT_EQ(t.Fields(at + 4).toString(), QStringLiteral("3s")) << slot;
    }
    // Slots with kind 0 still pass, as in the full record.
    for (const int slot : {3, 4, 5}) {
        const int at = b + RecordColumns::kItemColumns * slot;
        EXPECT_EQ(t.Fields(at).toInt(), 0) << slot;
        EXPECT_TRUE(t.Fields(at + 3).toBool()) << slot << ": a slot without an item passes";
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, RecordWriterLayouts,
                         testing::Values(TableLayout{"record.mdb", true, 66, 18},
                                         TableLayout{"sendtmp.mdb", false, 65, 17}),
                         [](const testing::TestParamInfo<TableLayout>& info) {
                             // Names the two runs by table role instead of by parameter index.
                             return std::string(info.param.withBarcode ? "record" : "pending");
                         });

TEST(RecordWriter, BarcodeOnlyInTheRecordDatabase) {
    ShippedAppDir appDir;
    Database db;
    db.open(appDir.file("record.mdb"), Defaults::databasePassword());
    RecordSet record(db, QStringLiteral("record"));
    RecordWriter::WriteRecord(record, finishedTest());
    record.MoveLast();
    EXPECT_EQ(record.Fields("productbarcode").toString(), QStringLiteral("BC123"));
}

// Cells 0 to 7 hold the product fields and the verdict; from cell 8 each item takes four cells:
// name, set value, reading and pass mark, so six items end at 8 + 24 = 32.
TEST(WorkbookRow, CellsFollowTheColumnLayout) {
    const TestRecord test = finishedTest();
    std::vector<QString> cells = WorkbookRow::cells(test);
    ASSERT_EQ(cells.size(), 32u);
    const QStringList front = {"电饭煲", "CFXB40", "BC123",   "P100", "20120315", "09:05:07",
                               "张三",   "不合格", "接地",    "25A",  "85mΩ",     "√",
                               "耐压",   "1500V",  "18.00mA", "×",    ""};
    for (int i = 0; i < front.size(); ++i) {
        EXPECT_EQ(cells[static_cast<size_t>(i)], front[i]) << i;
    }
    // From cell 16 on, the unused items give empty cells; cell 16 is checked twice on purpose,
    // once in front and once here.
    for (size_t i = 16; i < 32; ++i) {
        EXPECT_EQ(cells[i], QString()) << i;
    }
}

TEST(WorkbookRow, ItemsNotReachedReadNotTestedAndFailTheRow) {
    for (const bool groundPassed : {false, true}) {
        const std::vector<QString> cells = WorkbookRow::cells(testEndedAfterGround(groundPassed));
        // The verdict fails even when ground passed, since two items were never tested.
        EXPECT_EQ(cells[7], QStringLiteral("不合格")) << groundPassed;
        const QStringList items = {"接地", "25A", ">600mΩ", groundPassed ? "√" : "×",
                                   "耐压", "",    "",       "未测",
                                   "泄漏", "",    "",       "未测",
                                   "",     "",    "",       ""};
        for (int i = 0; i < items.size(); ++i) {
            EXPECT_EQ(cells[static_cast<size_t>(8 + i)], items[i]) << 8 + i << " " << groundPassed;
        }
    }
}
