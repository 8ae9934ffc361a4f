#include "common/CodePage936.h"
#include "platform/Database.h"
#include "platform/RecordSet.h"
#include "printing/ReportBlock.h"
#include "query/RecordDisplay.h"
#include "records/RecordHistory.h"
#include "records/RecordWriter.h"
#include "records/WorkbookRow.h"
#include "settings/Defaults.h"
#include "shell/InformationNotes.h"
#include "support/ShippedAppDir.h"
#include "support/SqliteReadBack.h"
#include "transfer/TransferText.h"

#include <QDate>
#include <QTime>
#include <gtest/gtest.h>

namespace {

// The board at the end of a test that stopped after its failed withstand item: ground bond
// passed, withstand failed, the leakage item never reached, three slots without an item.
std::array<TestSlot, kSlotCount> slotsOfAStoppedTest() {
    std::array<TestSlot, kSlotCount> board{};
    board[0] = {1, "25A    ", "85mΩ    ", true, "25A    ", "100mΩ   ", "        ", "3s  ", 1, true};
    board[1] = {3,          "1500V  ",  "18.00mA ", false, "1500V  ",
                "10mA    ", "0mA     ", "3s  ",     3,     true};
    board[2] = {4,          "       ",  "        ", false, "242V   ",
                "0.75mA  ", "        ", "3s  ",     4,     false};
    for (size_t s = 3; s < board.size(); ++s) {
        board[s].Passed = true;
    }
    return board;
}

TestRecord recordOfAStoppedTest() {
    InformationNotes notes;
    notes.setNote(InformationNotes::kCorporation, QStringLiteral("华南电器"));
    notes.setNote(InformationNotes::kCorporationNo, QStringLiteral("A01"));
    notes.setNote(InformationNotes::kProductName, QStringLiteral("电饭煲"));
    notes.setNote(InformationNotes::kProductNo, QStringLiteral("P100"));
    notes.setNote(InformationNotes::kProductType, QStringLiteral("CFXB40"));
    notes.setNote(InformationNotes::kTestName, QStringLiteral("张三"));
    notes.setNote(InformationNotes::kBarcode, QStringLiteral("BC123"));
    notes.showTestDate(QDate(2026, 12, 14));
    notes.showClock(QTime(9, 5, 7));
    return notes.record(slotsOfAStoppedTest());
}

} // namespace

// The record of one finished test, stored and read back, reads the same wherever an operator or a
// receiving program reads it: the same verdict for the test and for each item, and "未测" for the
// item the tester never reached (the transfer text keeps its two words).
TEST(OneRecordEverywhere, EveryOutputReadsTheSameVerdicts) {
    const TestRecord made = recordOfAStoppedTest();
    ShippedAppDir appDir;
    const QString recordFile = appDir.file(QStringLiteral("record.mdb"));
    {
        Database database;
        database.open(recordFile, Defaults::databasePassword());
        RecordSet table(database, QStringLiteral("record"));
        RecordWriter::WriteRecord(table, made);
    }

    EXPECT_EQ(SqliteReadBack::lines(recordFile,
                                    QStringLiteral("SELECT mainid, allpass, kind1, pass1, kind2, "
                                                   "pass2, kind3, pass3, output3, measured3, "
                                                   "first3, pass4 FROM record")),
              QStringList({"A0120261214090507P100|0|1|1|3|0|4|0|||242V|1"}))
        << "read back by the sqlite3 shell";

    const std::vector<StoredTest> stored =
        RecordHistory(recordFile, Defaults::databasePassword()).after(0, 10);
    ASSERT_EQ(stored.size(), 1u);
    const TestRecord& read = stored.front().test;
    EXPECT_EQ(read, made) << "the record reads back as it was made";
    EXPECT_FALSE(read.passed());

    const std::vector<QString> cells = WorkbookRow::cells(read);
    EXPECT_EQ(cells[7], QStringLiteral("不合格"));
    EXPECT_EQ((QStringList{cells[11], cells[15], cells[19], cells[20]}),
              QStringList({"√", "×", "未测", ""}));

    const ReportBlock report = ReportBlock::ofRecord(read);
    const RecordDisplay shown = RecordDisplay::of(read);
    const QStringList verdicts = {"合格", "不合格", "未测"};
    for (int s = 0; s < 3; ++s) {
        EXPECT_EQ(report.items[size_t(s)].verdict, verdicts[s]) << "report, slot " << s;
        EXPECT_EQ(shown.rows[size_t(s)][RecordDisplay::Verdict], verdicts[s])
            << "browser, slot " << s;
    }

    const QString transfer = CodePage936::decode(TransferText::BuildTransferText(read));
    EXPECT_TRUE(transfer.contains(QStringLiteral("综合结果:不合格"))) << transfer.toStdString();
    const QStringList lines = transfer.split(QStringLiteral("\r\n"));
    const auto lineOf = [&lines](const QString& name) {
        for (const QString& line : lines) {
            if (line.trimmed().startsWith(name)) {
                return line;
            }
        }
        return QString();
    };
    EXPECT_TRUE(lineOf(QStringLiteral("接地")).endsWith(QStringLiteral("合格")));
    EXPECT_TRUE(lineOf(QStringLiteral("耐压")).endsWith(QStringLiteral("不合格")));
    EXPECT_TRUE(lineOf(QStringLiteral("泄漏")).endsWith(QStringLiteral("不合格")))
        << "a receiving program reads two words";
}

// The text sent right after the test is the text a later batch sends from the queue's row.
TEST(OneRecordEverywhere, TheTransferTextOfTheTestIsTheTextOfItsQueuedRow) {
    const TestRecord made = recordOfAStoppedTest();
    ShippedAppDir appDir;
    Database database;
    database.open(appDir.file(QStringLiteral("sendtmp.mdb")), Defaults::databasePassword());
    RecordSet pending(database, QStringLiteral("record"));
    RecordWriter::WritePending(pending, made);
    pending.MoveFirst();
    EXPECT_EQ(TransferText::BuildTransferText(made),
              TransferText::BuildPendingTransferText(pending, 1));
}
