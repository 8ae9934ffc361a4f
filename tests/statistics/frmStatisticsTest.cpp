/*
 * Drives the statistics window through its own widgets against small record databases, and checks
 * what it shows and exports. The fixture writes kRecords into a YieldFile, points the window at it
 * and sets 1 to 3 March. runToEnd then clicks run and pumps events until the window's
 * StatisticsRun emits finished, since results arrive through the event loop. Checks read table
 * cells, the pass-rate series and lines, the failure bar set and the chart axes. The
 * RecordingPrompter stands in for dialogs: it supplies file names and keeps the messages shown.
 */
#include "statistics/frmStatistics.h"
#include "YieldFile.h"
#include "settings/Defaults.h"
#include "statistics/StatisticsRun.h"
#include "support/EventPump.h"
#include "support/RecordingPrompter.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDateEdit>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QLineSeries>
#include <QProgressBar>
#include <QPushButton>
#include <QScatterSeries>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <QValueAxis>
#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Three days: 1 March two of three pass, 2 March one of two, 3 March all three. Ground fails
// twice, withstand once.
const QList<YieldFile::Record> kRecords = {
    {"20240301",
     "08:00:00",
     "A1",
     "P1",
     "电饭煲",
     "T1",
     "L1",
     false,
     {{0, 1, "150mΩ", false, "100mΩ"}}},
    {"20240301", "08:10:00", "A1", "P1", "电饭煲", "T1", "L1", true, {}},
    {"20240301", "09:00:00", "B1", "P2", "电饭煲", "T1", "L1", true, {}},
    {"20240302",
     "10:00:00",
     "C1",
     "P3",
     "电饭煲",
     "T1",
     "L1",
     false,
     {{0, 1, "120mΩ", false, "100mΩ"}, {1, 3, "25.00mA", false, "20.00mA"}}},
    {"20240302", "11:00:00", "D1", "P4", "电饭煲", "T1", "L1", true, {}},
    {"20240303", "12:00:00", "E1", "P5", "电饭煲", "T1", "L1", true, {}},
    {"20240303", "13:00:00", "F1", "P6", "电饭煲", "T1", "L1", true, {}},
    {"20240303", "13:30:00", "G1", "P7", "电饭煲", "T1", "L1", true, {}},
};

// Returns the labels of the first horizontal axis that is a bar-category or category axis, or an
// empty list when the chart has neither.
QStringList categoriesOf(QChart* chart) {
    for (QAbstractAxis* axis : chart->axes(Qt::Horizontal)) {
        if (auto* categories = qobject_cast<QBarCategoryAxis*>(axis)) {
            return categories->categories();
        }
        if (auto* labels = qobject_cast<QCategoryAxis*>(axis)) {
            return labels->categoriesLabels();
        }
    }
    return {};
}

class StatisticsWindowTest : public testing::Test {
protected:
    // Every fixture test starts with the data written and the whole three-day range chosen, but
    // nothing run.
    void SetUp() override {
        file.add(kRecords);
        window.setPath(file.path());
        setRange(QDate(2024, 3, 1), QDate(2024, 3, 3));
    }

    void setRange(QDate first, QDate last) {
        window.dtpFirst()->setDate(first);
        window.dtpLast()->setDate(last);
    }

    // Runs the statistics and waits until the window shows their end.
    void runToEnd() {
        // Spying before the click misses no finish, however soon it comes.
        QSignalSpy finished(&window.run(), &StatisticsRun::finished);
        window.cmdRun()->click();
        // A failed ASSERT here only leaves this helper; the calling test goes on and fails on its
        // own checks.
        ASSERT_TRUE(pumpEventsUntil([&] { return finished.count() == 1; }, 10s));
    }

    QString cell(int row, int column) const {
        const QTableWidgetItem* item = window.tblFigures()->item(row, column);
        // A missing item reads as an empty string, so an absent cell fails a comparison instead of
        // crashing.
        return item ? item->text() : QString();
    }

    YieldFile file;
    RecordingPrompter prompter;
    // Built after file and prompter, since members are constructed in declaration order and the
    // window is handed the prompter.
    frmStatistics window{Defaults::databasePassword(), prompter};
};

TEST_F(StatisticsWindowTest, ShowsTheFiguresAndChartsOfTheRange) {
    runToEnd();
    EXPECT_EQ(cell(0, 0), QStringLiteral("测试数"));
    EXPECT_EQ(cell(0, 1), QStringLiteral("8"));
    // Six of the eight records have allPass set, and 6 of 8 shows as 75.0%.
    EXPECT_EQ(cell(3, 1), QStringLiteral("75.0%"));
    // Counted once per barcode: A1 and C1 failed their first test, and the other five passed.
    EXPECT_EQ(cell(6, 1), QStringLiteral("71.4%")) << "5 of 7 products passed first";
    EXPECT_EQ(window.prgRun()->value(), window.prgRun()->maximum());

    const QList<QPointF> points = window.passRateSeries()->points();
    ASSERT_EQ(points.size(), 3);
    // There is one point per day, with x the day's index: 2 of 3 on 1 March, 1 of 2 on 2 March, 3
    // of 3 on 3 March.
    EXPECT_EQ(points[2].x(), 2.0);
    EXPECT_NEAR(points[0].y(), 200.0 / 3, 1e-9);
    EXPECT_NEAR(points[1].y(), 50.0, 1e-9);
    EXPECT_NEAR(points[2].y(), 100.0, 1e-9);
    // No day in the range lacks tests, so the line is one unbroken piece carrying the series'
    // points.
    ASSERT_EQ(window.passRateLines().size(), 1U);
    EXPECT_EQ(window.passRateLines()[0]->points(), points);
    EXPECT_EQ(categoriesOf(window.passRateSeries()->chart()),
              (QStringList{"03-01", "03-02", "03-03"}));

    QBarSet* bars = window.failureBars();
    // Two kinds failed: ground twice (A1 and C1) and withstand once (C1). Kinds that never failed
    // get no bar.
    ASSERT_EQ(bars->count(), 2);
    EXPECT_EQ(bars->at(0), 2.0);
    EXPECT_EQ(bars->at(1), 1.0);
    auto* failureChart = window.findChild<QChartView*>(QStringLiteral("chvFailures"))->chart();
    EXPECT_EQ(categoriesOf(failureChart),
              (QStringList{QStringLiteral("接地"), QStringLiteral("耐压")}));
}

TEST_F(StatisticsWindowTest, ASingleDayIsShownHourByHour) {
    // A one-day range switches to hours, with labels every four hours and x the hour of each test.
    setRange(QDate(2024, 3, 3), QDate(2024, 3, 3));
    runToEnd();
    EXPECT_EQ(categoriesOf(window.passRateSeries()->chart()),
              (QStringList{"00时", "04时", "08时", "12时", "16时", "20时"}));
    const QList<QPointF> points = window.passRateSeries()->points();
    ASSERT_EQ(points.size(), 2);
    // The 12:00 test makes one point, and the 13:00 and 13:30 tests share the 13 point. All of
    // them passed.
    EXPECT_EQ(points[0], QPointF(12, 100));
    EXPECT_EQ(points[1], QPointF(13, 100));
    // Period rows start at row 9, so 00 is row 9 and 23 is row 32, whether or not the hour has
    // tests.
    EXPECT_EQ(cell(9, 0), QStringLiteral("00时")) << "every hour has its row";
    EXPECT_EQ(cell(9 + 23, 0), QStringLiteral("23时"));
    // Nothing failed on 3 March, so there are no bars.
    EXPECT_EQ(window.failureBars()->count(), 0);
}

TEST_F(StatisticsWindowTest, ACancelledRunShowsNothingOfIt) {
    QSignalSpy finished(&window.run(), &StatisticsRun::finished);
    QSignalSpy cancelled(&window.run(), &StatisticsRun::cancelled);
    // Stop is clicked before any event is pumped. The run is therefore cancelled before it can
    // finish, and cancelled is counted at once.
    window.cmdRun()->click();
    EXPECT_TRUE(window.cmdStop()->isEnabled());
    window.cmdStop()->click();
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_TRUE(window.cmdRun()->isEnabled());
    EXPECT_FALSE(window.cmdExportCsv()->isEnabled());

    // The next run's end comes after anything the cancelled one had sent.
    setRange(QDate(2024, 3, 3), QDate(2024, 3, 3));
    window.cmdRun()->click();
    // Waiting for at least one finish and then expecting exactly one shows that the cancelled run
    // never delivers a finish of its own.
    ASSERT_TRUE(pumpEventsUntil([&] { return finished.count() >= 1; }, 10s));
    EXPECT_EQ(finished.count(), 1);
    // Three tests on 3 March, not the eight of the whole range.
    EXPECT_EQ(cell(0, 1), QStringLiteral("3"));
}

TEST_F(StatisticsWindowTest, ExportsTheChartsAsPngAndTheFiguresAsCsv) {
    runToEnd();
    const QString png = file.folder() + QStringLiteral("/charts.png");
    const QString csv = file.folder() + QStringLiteral("/figures.csv");
    // The prompter answers the two save dialogs in order: the PNG first, then the CSV.
    prompter.fileAnswers = {png, csv};
    window.cmdExportPng()->click();
    window.cmdExportCsv()->click();

    QImage image;
    ASSERT_TRUE(image.load(png, "PNG"));
    EXPECT_GT(image.width(), 100);

    QFile read(csv);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    const QByteArray bytes = read.readAll();
    EXPECT_EQ(
        prompter.texts(),
        QStringList({QStringLiteral("图表已导出到 ") + png,
                     QStringLiteral("已导出到 %1\n共 %2 行。").arg(csv).arg(bytes.count("\r\n"))}));
    // The file opens with the UTF-8 byte order mark and uses CRLF line ends.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"
                                 "测试数,8\r\n合格数,6\r\n"));
    // Ground has 2 of the 3 failures in all, 66.7%. Readings of 120 and 150 against a 100 limit
    // give 135.0% on average, 120.0% least and 150.0% most.
    EXPECT_TRUE(bytes.contains("接地,2,66.7%,0,2,135.0%,120.0%,150.0%\r\n"));
}

// Figures always belong to the file and filters on screen: a change takes them away, and the
// exports with them, until the next run.
TEST_F(StatisticsWindowTest, FiguresGoAwayWhenTheFileOrAFilterChanges) {
    // A second database in the same folder, so only the path differs.
    const QString other = file.addFile(QStringLiteral("other.mdb"));
    struct Change {
        const char* name;
        std::function<void()> make;
    };
    // Each change comes after a finished run. The date changes move one bound inside the range,
    // and the text changes set a filter where none was.
    const Change changes[] = {
        {"another file", [&] { window.setPath(other); }},
        {"first date", [&] { window.dtpFirst()->setDate(QDate(2024, 3, 2)); }},
        {"last date", [&] { window.dtpLast()->setDate(QDate(2024, 3, 2)); }},
        {"product name", [&] { window.txtProductName()->setText(QStringLiteral("电")); }},
        {"product type", [&] { window.txtProductType()->setText(QStringLiteral("T1")); }},
        {"line", [&] { window.txtLineNo()->setText(QStringLiteral("L1")); }},
    };
    for (const Change& change : changes) {
        // Restores the file and range that the previous change may have altered, before the next
        // run.
        window.setPath(file.path());
        setRange(QDate(2024, 3, 1), QDate(2024, 3, 3));
        runToEnd();
        ASSERT_GT(window.tblFigures()->rowCount(), 0) << change.name;
        ASSERT_TRUE(window.cmdExportCsv()->isEnabled()) << change.name;
        change.make();
        EXPECT_EQ(window.tblFigures()->rowCount(), 0) << change.name;
        EXPECT_TRUE(window.passRateSeries()->points().isEmpty()) << change.name;
        EXPECT_TRUE(categoriesOf(window.passRateSeries()->chart()).isEmpty()) << change.name;
        EXPECT_TRUE(window.passRateLines().empty()) << change.name;
        EXPECT_EQ(window.failureBars()->count(), 0) << change.name;
        EXPECT_TRUE(
            categoriesOf(window.findChild<QChartView*>(QStringLiteral("chvFailures"))->chart())
                .isEmpty())
            << change.name;
        EXPECT_FALSE(window.cmdExportCsv()->isEnabled()) << change.name;
        EXPECT_FALSE(window.cmdExportPng()->isEnabled()) << change.name;
        EXPECT_TRUE(window.cmdRun()->isEnabled()) << change.name;
        // Clears the text filters so the next change starts from an unfiltered run.
        window.txtProductName()->clear();
        window.txtProductType()->clear();
        window.txtLineNo()->clear();
    }
}

TEST_F(StatisticsWindowTest, AFilterChangedDuringARunStopsIt) {
    QSignalSpy finished(&window.run(), &StatisticsRun::finished);
    QSignalSpy cancelled(&window.run(), &StatisticsRun::cancelled);
    window.cmdRun()->click();
    // Changing a filter while the run is in progress cancels it before any event is pumped.
    window.txtProductType()->setText(QStringLiteral("none"));
    EXPECT_EQ(cancelled.count(), 1);
    window.cmdRun()->click();
    ASSERT_TRUE(pumpEventsUntil([&] { return finished.count() >= 1; }, 10s));
    EXPECT_EQ(finished.count(), 1);
    // The next run filters on type none, which matches no record, so the test count is 0.
    EXPECT_EQ(cell(0, 1), QStringLiteral("0"));
}

// Every kind failing, one of them seven times: the longest failure table, and a count axis that
// has to choose its steps.
TEST(StatisticsWindowLayoutTest, TheFiguresReadWithoutScrollingAndTheCountsStepRoundly) {
    QList<YieldFile::Record> records;
    for (int kind = 1; kind <= 6; ++kind) {
        // Six kinds fail once each, except kind 3 with seven failures: 12 failed records, all on 1
        // March.
        const int failures = kind == 3 ? 7 : 1;
        for (int i = 0; i < failures; ++i) {
            // Each record gets its own barcode, such as K3-6 for the seventh kind-3 failure.
            records.append({"20240301",
                            QStringLiteral("08:%1:00").arg(kind * 10 + i),
                            QStringLiteral("K%1-%2").arg(kind).arg(i),
                            "P1",
                            "电饭煲",
                            "T1",
                            "L1",
                            false,
                            {{0, kind, "25.00mA", false, "20.00mA", "30.00mA"}}});
        }
    }
    YieldFile file;
    file.add(records);
    RecordingPrompter prompter;
    frmStatistics window(Defaults::databasePassword(), prompter);
    window.setPath(file.path());
    // Sixty days: the periods fill far more than the window's height.
    window.dtpFirst()->setDate(QDate(2024, 3, 1));
    window.dtpLast()->setDate(QDate(2024, 4, 29));
    // Shown so the table is laid out at real sizes before its geometry is read.
    window.show();
    QSignalSpy finished(&window.run(), &StatisticsRun::finished);
    window.cmdRun()->click();
    ASSERT_TRUE(pumpEventsUntil([&] { return finished.count() == 1; }, 10s));
    QTableWidget* table = window.tblFailures();
    // Layout can settle after finished, so the test pumps until the horizontal scroll bar has no
    // range.
    ASSERT_TRUE(pumpEventsUntil([&] { return table->horizontalScrollBar()->maximum() == 0; }, 5s))
        << "the table is " << table->width() << " wide";
    const int last = table->rowCount() - 1;
    // The last failure row is the start-up kind; both its first and its eighth cells must lie
    // inside the viewport.
    ASSERT_EQ(table->item(last, 0)->text(), itemKindName(ItemKind::Startup));
    const QRect lastCell = table->visualItemRect(table->item(last, 7));
    EXPECT_TRUE(table->viewport()->rect().contains(lastCell))
        << lastCell.x() << "," << lastCell.y() << " " << lastCell.width() << "x"
        << lastCell.height();
    EXPECT_TRUE(table->viewport()->rect().contains(table->visualItemRect(table->item(last, 0))));

    QValueAxis* counts = nullptr;
    auto* chart = window.findChild<QChartView*>(QStringLiteral("chvFailures"))->chart();
    // counts ends as the cast of the last vertical axis, which is null if that axis is no value
    // axis.
    for (QAbstractAxis* axis : chart->axes(Qt::Vertical)) {
        counts = qobject_cast<QValueAxis*>(axis);
    }
    ASSERT_NE(counts, nullptr);
    EXPECT_EQ(counts->min(), 0.0);
    // Seven failures, counted in steps of 2, reach 8, with ticks at 0, 2, 4, 6 and 8.
    EXPECT_EQ(counts->max(), 8.0) << "seven failures count in steps of 2";
    EXPECT_EQ(counts->tickCount(), 5);
}

// Tests on 1 and 3 March of a sixty-day range: every day has its place, the line does not join
// the two days across the day without tests, and the labels are few enough to read whole.
TEST(StatisticsWindowChartTest, DaysWithoutTestsKeepTheirPlaceAndBreakTheLine) {
    YieldFile file;
    file.add({{"20240301", "08:00:00", "A1", "P1", "电饭煲", "T1", "L1", true, {}},
              {"20240303", "08:00:00", "B1", "P2", "电饭煲", "T1", "L1", false, {}}});
    RecordingPrompter prompter;
    frmStatistics window(Defaults::databasePassword(), prompter);
    window.setPath(file.path());
    window.dtpFirst()->setDate(QDate(2024, 3, 1));
    window.dtpLast()->setDate(QDate(2024, 4, 29));
    QSignalSpy finished(&window.run(), &StatisticsRun::finished);
    window.cmdRun()->click();
    ASSERT_TRUE(pumpEventsUntil([&] { return finished.count() == 1; }, 10s));
    // x is the day's index in the range: 1 March at 100% is 0, and 3 March at 0% is 2.
    EXPECT_EQ(window.passRateSeries()->points(), (QList<QPointF>{{0, 100}, {2, 0}}));
    // 2 March has no tests, so the line breaks into one piece on each side of it.
    ASSERT_EQ(window.passRateLines().size(), 2U);
    EXPECT_EQ(window.passRateLines()[0]->points(), (QList<QPointF>{{0, 100}}));
    EXPECT_EQ(window.passRateLines()[1]->points(), (QList<QPointF>{{2, 0}}));
    const QStringList labels = categoriesOf(window.passRateSeries()->chart());
    // Sixty days, labelled every ten days from 1 March, give six labels, the last being 20 April.
    EXPECT_EQ(labels, (QStringList{"03-01", "03-11", "03-21", "03-31", "04-10", "04-20"}));
    // Row 9 is 1 March, so 9 + 1 is 2 March. Its test count is 0, and its rate in column 3 is a
    // dash.
    EXPECT_EQ(window.tblFigures()->item(9 + 1, 1)->text(), QStringLiteral("0"))
        << "2 March has its row without tests";
    EXPECT_EQ(window.tblFigures()->item(9 + 1, 3)->text(), QStringLiteral("—"));
}

TEST(StatisticsWindowWithoutFileTest, SaysThatARecordFileMustBeOpenedFirst) {
    RecordingPrompter prompter;
    frmStatistics window(Defaults::databasePassword(), prompter);
    EXPECT_TRUE(window.txtFile()->text().isEmpty());
    EXPECT_EQ(window.txtFile()->placeholderText(), QStringLiteral("请先打开记录文件"));
    EXPECT_FALSE(window.cmdRun()->isEnabled());
}

TEST_F(StatisticsWindowTest, AFileThatIsNoRecordDatabaseIsReported) {
    // A file by that name in the fixture's folder that holds plain text.
    const QString other = file.folder() + QStringLiteral("/other.mdb");
    QFile junk(other);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a database");
    junk.close();
    window.setPath(other);
    window.cmdRun()->click();
    // The error arrives through the prompter, possibly only after events run, so the test pumps
    // until something was shown.
    ASSERT_TRUE(pumpEventsUntil([&] { return !prompter.shown.isEmpty(); }, 10s));
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].title, kErrorTitle);
    // The run button comes back after the failure, so another file can be tried.
    EXPECT_TRUE(window.cmdRun()->isEnabled());
}

} // namespace
