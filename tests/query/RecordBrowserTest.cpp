/*
 * Tests RecordBrowser's stepping and RecordDisplay's layout. A local MemoryRecords gives numbered
 * records, counts reads and can throw NoCurrentRecord at one position, and state() renders what
 * the window would show. The browser cases check the position text, the enabling of each step, the
 * reads per step, and that a failed read leaves the browser unchanged. The display cases check
 * which row each item fills and how stored dates are cut.
 */
#include "query/RecordBrowser.h"
#include "common/AppError.h"
#include "query/RecordDisplay.h"
#include "support/ErrorNumberOf.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Records held in memory, counting the reads; a record can be made unreadable.
class MemoryRecords final : public FoundRecords {
public:
    // Record i gets mainId i, so the record at position p has mainId p + 1.
    explicit MemoryRecords(int count, int* reads = nullptr) : reads_(reads) {
        for (int i = 1; i <= count; ++i) {
            TestRecord record;
            record.mainId = QString::number(i);
            records_.append(record);
        }
    }

    qint64 count() const override { return records_.size(); }
    TestRecord read(qint64 position) override {
        if (reads_) {
            ++*reads_;
        }
        // The read is counted before the throw, so a failed read still adds to reads.
        if (position == unreadable) {
            throw AppError(ErrorNumber::NoCurrentRecord, QStringLiteral("gone"));
        }
        return records_.at(position);
    }

    // Position that throws on read; -1 matches none.
    qint64 unreadable = -1;

private:
    QList<TestRecord> records_;
    int* reads_;
};

// What the window shows of the browser: the position text and which steps are on.
QString state(const RecordBrowser& browser) {
    // For example, "第2条 <>" is record 2 with both steps on; with no records the text is empty,
    // giving " --".
    return QStringLiteral("%1 %2%3").arg(
        browser.positionText(),
        browser.previousEnabled() ? QStringLiteral("<") : QStringLiteral("-"),
        browser.nextEnabled() ? QStringLiteral(">") : QStringLiteral("-"));
}

} // namespace

TEST(RecordBrowser, StepsAndTheirEnablingOverOneTwoAndThreeRecords) {
    struct Step {
        char move;
        const char* state;
    };
    struct Case {
        int records;
        std::vector<Step> steps;
    };
    // '=' checks the state right after show. Stepping past either end leaves both the position and
    // the enabling unchanged.
    const Case cases[] = {
        {0, {{'=', " --"}, {'>', " --"}, {'<', " --"}}},
        {1, {{'=', "第1条 --"}, {'>', "第1条 --"}, {'<', "第1条 --"}}},
        {2, {{'=', "第1条 ->"}, {'>', "第2条 <-"}, {'>', "第2条 <-"}, {'<', "第1条 ->"}}},
        {3,
         {{'=', "第1条 ->"},
          {'>', "第2条 <>"},
          {'>', "第3条 <-"},
          {'<', "第2条 <>"},
          {'<', "第1条 ->"},
          {'<', "第1条 ->"}}},
    };
    for (const Case& c : cases) {
        RecordBrowser browser;
        browser.show(std::make_unique<MemoryRecords>(c.records));
        for (const Step& step : c.steps) {
            if (step.move == '>') {
                browser.CmdNext();
            } else if (step.move == '<') {
                browser.CmdPrevious();
            }
            EXPECT_EQ(state(browser), QString::fromUtf8(step.state))
                << c.records << " records, after " << step.move;
            if (browser.current()) {
                // RecordIndex is 1-based and equals the mainId of the record shown.
                EXPECT_EQ(browser.current()->mainId, QString::number(browser.RecordIndex()));
            }
        }
    }
}

TEST(RecordBrowser, EachStepReadsOneRecord) {
    int reads = 0;
    RecordBrowser browser;
    browser.show(std::make_unique<MemoryRecords>(1000, &reads));
    for (int i = 0; i < 999; ++i) {
        browser.CmdNext();
    }
    browser.CmdPrevious();
    // show reads 1, the 999 nexts read 999 and the one previous reads 1, so each step reads
    // exactly one record.
    EXPECT_EQ(reads, 1001);
    // After reaching 1000, the previous step leaves the index at 999.
    EXPECT_EQ(browser.RecordIndex(), 999);
}

TEST(RecordBrowser, AnUnreadableRecordLeavesTheBrowserWhereItWas) {
    RecordBrowser browser;
    auto records = std::make_unique<MemoryRecords>(3);
    records->unreadable = 1;
    browser.show(std::move(records));
    // Position 1 fails, so CmdNext throws and the browser stays on record 1 with next still
    // enabled.
    EXPECT_EQ(errorOf([&] { browser.CmdNext(); }), ErrorNumber::NoCurrentRecord);
    EXPECT_EQ(state(browser), QStringLiteral("第1条 ->"));

    auto unreadableFirst = std::make_unique<MemoryRecords>(2);
    unreadableFirst->unreadable = 0;
    // show reads position 0 first; when that read fails, the new records are rejected and the old
    // three are kept.
    EXPECT_EQ(errorOf([&] { browser.show(std::move(unreadableFirst)); }),
              ErrorNumber::NoCurrentRecord);
    EXPECT_EQ(browser.count(), 3) << "keeps the records it had";
    EXPECT_EQ(browser.current()->mainId, QStringLiteral("1"));
}

namespace {

// Tags every text with the kind number, so each cell shows which field it came from.
TestRecord::Item item(int kind, bool passed) {
    return {kind,
            QStringLiteral("out%1").arg(kind),
            QStringLiteral("meas%1").arg(kind),
            passed,
            QStringLiteral("%1s").arg(kind),
            QStringLiteral("first%1").arg(kind),
            QStringLiteral("second%1").arg(kind),
            QStringLiteral("third%1").arg(kind)};
}

QStringList row(const RecordDisplay& display, int slot) {
    QStringList labels;
    // at() checks the slot against the row count.
    for (const QString& text : display.rows.at(static_cast<size_t>(slot))) {
        labels.append(text);
    }
    return labels;
}

} // namespace

TEST(RecordDisplay, ItemsStandInTheRowOfTheirSlot) {
    TestRecord record;
    record.productName = QStringLiteral("电饭煲");
    record.productType = QStringLiteral("CFXB40");
    record.productNo = QStringLiteral("P100");
    record.testDate = QStringLiteral("20120305");
    // Slot 0 holds kind 0 with * texts, and its row is still empty.
    record.items[0] = {0, "*", "*", true, "", "", "", ""};
    record.items[1] = item(1, true);
    record.items[2] = item(3, false);
    record.items[3] = item(2, true);
    record.items[4] = item(6, true);
    record.items[5] = item(7, true);
    const RecordDisplay display = RecordDisplay::of(record);
    EXPECT_EQ(display.productName, QStringLiteral("电饭煲"));
    EXPECT_EQ(display.productType, QStringLiteral("CFXB40"));
    EXPECT_EQ(display.productNo, QStringLiteral("P100"));
    EXPECT_EQ(display.testDate, QStringLiteral("2012-03-05"));
    const QStringList empty(8, QString());
    EXPECT_EQ(row(display, 0), empty) << "an empty slot leaves its row empty";
    // Rows read label, first, second, third, time, output, measured, verdict. Kinds 1 and 2 show
    // no third value though the item has one, while kinds 3 and 6 do.
    EXPECT_EQ(row(display, 1),
              QStringList({"接地", "first1", "second1", "", "1s", "out1", "meas1", "合格"}));
    EXPECT_EQ(row(display, 2), QStringList({"耐压", "first3", "second3", "third3", "3s", "out3",
                                            "meas3", "不合格"}));
    // items[3] has kind 2 and lands in row 3: rows follow slots, not kinds.
    EXPECT_EQ(row(display, 3).mid(0, 4), QStringList({"绝缘", "first2", "second2", ""}));
    EXPECT_EQ(row(display, 4).first(), QStringLiteral("启动"));
    EXPECT_EQ(row(display, 4).at(3), QStringLiteral("third6"));
    // Kind 7 has no label, so its row stays empty.
    EXPECT_EQ(row(display, 5), empty) << "a kind the program does not know";
}

TEST(RecordDisplay, DatesAreCutByCharacterPositions) {
    // Dashes go after the fourth and sixth characters: a 7-character date gives 2012-03-5, a
    // 9-character one loses its last character, and an empty one stays empty.
    const std::pair<const char*, const char*> cases[] = {
        {"20120305", "2012-03-05"},
        {"2012035", "2012-03-5"},
        {"201203051", "2012-03-05"},
        {"", ""},
    };
    for (const auto& [stored, shown] : cases) {
        EXPECT_EQ(TestRecord::shownDate(QString::fromLatin1(stored)), QString::fromLatin1(shown))
            << stored;
    }
}
