#include "ScriptedSerialPort.h"

#include "common/AppState.h"
#include "tester/TestRun.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

QByteArray eventFrame(char letter) {
    return QByteArray("Y") + '\0' + letter;
}

QByteArray resultFrame(int slot, int kind) {
    QByteArray frame(13, '\0');
    frame[0] = 'Y';
    frame[2] = static_cast<char>(slot);
    frame[4] = static_cast<char>(kind);
    frame[6] = static_cast<char>(0xDC);
    frame[7] = 0x05;
    return frame;
}

class TestRunTest : public testing::Test {
protected:
    void SetUp() override {
        app.STARTway = 3;
        run.setNewProductPending(true);
    }

    // Feeds a read and runs the two ticks the framing needs to take it.
    void deliver(const QByteArray& bytes) {
        comTest.receive(bytes);
        run.tick();
        run.tick();
    }
    void scan(const QByteArray& bytes) {
        comSNo.receive(bytes);
        run.tick();
        run.tick();
    }
    // One step on the tester line: G the program starts a test, S E P the tester's events, R a
    // result frame, L the line goes and comes back. True when a test was under way at a loss.
    bool play(char step) {
        switch (step) {
        case 'G':
            run.Start();
            break;
        case 'R':
            deliver(resultFrame(2, 3));
            break;
        case 'L': {
            comTest.loseLine();
            const bool underway = run.underway();
            run.lineLost();
            comTest.PortOpen(true);
            run.lineBack();
            return underway;
        }
        default:
            deliver(eventFrame(step));
        }
        return false;
    }

    AppState app;
    ResultBoard board;
    ScriptedSerialPort comTest;
    ScriptedSerialPort comSNo;
    TestRun run{app, board, comTest, comSNo};
};

} // namespace

TEST_F(TestRunTest, StartSendsGoAndStopSendsU) {
    QSignalSpy dates(&run, &TestRun::testDateChanged);
    run.Start();
    EXPECT_EQ(comTest.sent(), QByteArray("#G"));
    EXPECT_TRUE(run.Testing());
    ASSERT_EQ(dates.size(), 1);
    EXPECT_EQ(dates.at(0).at(0).toDate(), QDate::currentDate());

    run.Stop();
    EXPECT_EQ(comTest.sent(), QByteArray("#G#U"));
    EXPECT_FALSE(run.Testing());
}

// The last product's readings and verdicts are gone however the next test starts: from the
// program, or at the tester's front panel with nothing but its "S" event.
TEST_F(TestRunTest, EveryNewTestStartsWithoutTheLastProductsReadings) {
    const std::pair<const char*, std::function<void()>> starts[] = {
        {"start from the program", [&] { run.Start(); }},
        {"start at the tester", [&] { deliver(eventFrame('S')); }},
    };
    for (const auto& [name, start] : starts) {
        board.TestSlots[2].GroupKind = 3;
        board.TestSlots[4].Passed = false;
        deliver(resultFrame(2, 3));
        ASSERT_TRUE(board.TestSlots[2].Passed) << name;
        deliver(eventFrame('E'));
        start();
        const TestSlot& item = board.TestSlots[2];
        EXPECT_TRUE(item.untested()) << name;
        EXPECT_FALSE(item.Passed) << name;
        EXPECT_EQ(item.MeasuredSet.trimmed(), QString()) << name;
        EXPECT_TRUE(board.TestSlots[4].Passed) << name << ": a slot without an item passes";
        EXPECT_FALSE(board.TestSlots[4].untested()) << name;
    }
}

// Records made after midnight of a test started at the tester carry the day it started.
TEST_F(TestRunTest, ATestStartedAtTheTesterTakesTodaysDate) {
    QSignalSpy dates(&run, &TestRun::testDateChanged);
    const QDate before = QDate::currentDate();
    deliver(eventFrame('S'));
    const QDate after = QDate::currentDate();
    ASSERT_EQ(dates.size(), 1);
    const QDate announced = dates.at(0).at(0).toDate();
    EXPECT_TRUE(announced == before || announced == after) << announced.toString().toStdString();
}

TEST_F(TestRunTest, StartOnAClosedLineIsReportedAndLeavesNoTestRunning) {
    comTest.PortOpen(false);
    QSignalSpy failures(&run, &TestRun::lineFailed);
    run.Start();
    EXPECT_FALSE(run.Testing());
    EXPECT_EQ(failures.size(), 1);
}

TEST_F(TestRunTest, EventsFollowTheTesterWhoeverStartedTheTest) {
    QSignalSpy cleared(&run, &TestRun::resultLinesCleared);
    QSignalSpy numbering(&run, &TestRun::newProductStarted);
    QSignalSpy lines(&run, &TestRun::resultLineChanged);
    QSignalSpy ended(&run, &TestRun::testEnded);

    run.Start();
    deliver(eventFrame('S'));
    deliver(eventFrame('S'));
    EXPECT_EQ(cleared.size(), 2);
    EXPECT_EQ(numbering.size(), 1) << "two S without a result number one product";

    deliver(resultFrame(2, 3));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines.at(0).at(0).value<ResultLine>().Slot, 2);
    EXPECT_TRUE(run.NewProductPending());

    deliver(eventFrame('E'));
    EXPECT_FALSE(run.Testing());
    EXPECT_EQ(ended.size(), 1);

    deliver(eventFrame('S'));
    EXPECT_EQ(numbering.size(), 2);
    deliver(eventFrame('P'));
    EXPECT_FALSE(run.Testing());
    EXPECT_EQ(ended.size(), 1) << "a stop at the tester makes no record";
}

TEST_F(TestRunTest, OtherReadsChangeNothing) {
    QSignalSpy cleared(&run, &TestRun::resultLinesCleared);
    QSignalSpy ended(&run, &TestRun::testEnded);
    run.Start();
    for (const QByteArray& read : {eventFrame('Q'), QByteArray("XxS"), QByteArray("Y"),
                                   QByteArray("Y\0", 2), QByteArray(12, 'Y')}) {
        deliver(read);
    }
    EXPECT_TRUE(run.Testing());
    EXPECT_EQ(cleared.size(), 0);
    EXPECT_EQ(ended.size(), 0);
}

struct ScanCase {
    const char* name;
    int startWay;
    bool queryOpen;
    QByteArray bytes;
    const char* code; // nullptr: the read is dropped
    bool starts;
    bool toQuery;
};

void PrintTo(const ScanCase& c, std::ostream* os) {
    *os << c.name;
}

class SerialScan : public TestRunTest, public testing::WithParamInterface<ScanCase> {};

TEST_P(SerialScan, FillsTheBoxAndStartsAsTheStartModeSays) {
    const ScanCase& c = GetParam();
    app.STARTway = c.startWay;
    app.QueryWindowOpen = c.queryOpen;
    QSignalSpy codes(&run, &TestRun::barcodeScanned);
    QSignalSpy query(&run, &TestRun::barcodeForQuery);
    scan(c.bytes);
    if (c.code == nullptr) {
        EXPECT_EQ(codes.size(), 0);
    } else {
        ASSERT_EQ(codes.size(), 1);
        EXPECT_EQ(codes.at(0).at(0).toString(), QString::fromUtf8(c.code));
    }
    EXPECT_EQ(comTest.sent() == "#G", c.starts);
    EXPECT_EQ(query.size(), c.toQuery ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SerialScan,
    testing::Values(ScanCase{"button only", 1, false, "AB123\r\n", "AB123", false, false},
                    ScanCase{"barcode only", 2, false, "AB123\r\n", "AB123", true, false},
                    ScanCase{"either", 3, false, "AB123\r\n", "AB123", true, false},
                    ScanCase{"query open", 3, true, "AB123\r\n", "AB123", false, true},
                    ScanCase{"line feed alone", 3, false, "AB123\n", "AB123", true, false},
                    ScanCase{"carriage return alone", 3, false, "AB123\r", "AB123", true, false},
                    ScanCase{"line feed first", 3, false, "AB123\n\r", "AB123", true, false},
                    ScanCase{"doubled line end", 3, false, "AB123\r\r\n", "AB123", true, false},
                    ScanCase{"no line end", 3, false, "AB123", nullptr, false, false},
                    ScanCase{"lone line feed", 3, false, "\n", "", true, false},
                    ScanCase{"GBK code", 1, false, "\xBD\xD3\xB5\xD8\r\n", "接地", false, false},
                    ScanCase{"line noise", 1, false,
                             QByteArray("A\0B\x1B"
                                        "1\x7F\t2\r\n",
                                        10),
                             "AB1\t2", false, false}),
    [](const testing::TestParamInfo<ScanCase>& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST_F(TestRunTest, TricklingScannerBytesAreTakenOnceTheCountStopsGrowing) {
    QSignalSpy codes(&run, &TestRun::barcodeScanned);
    comSNo.receive("AB");
    run.tick();
    comSNo.receive("12\r\n");
    run.tick();
    EXPECT_EQ(codes.size(), 0);
    run.tick();
    ASSERT_EQ(codes.size(), 1);
    EXPECT_EQ(codes.at(0).at(0).toString(), QStringLiteral("AB12"));
}

TEST_F(TestRunTest, UsbScannerEnterStartsAfterTheScannerHasFinishedTyping) {
    app.BarCode = true;
    app.ScannersType = 1;
    QSignalSpy selects(&run, &TestRun::barcodeSelectWanted);
    run.usbScannerEnter();
    EXPECT_EQ(selects.size(), 1);
    EXPECT_TRUE(comTest.sent().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !comTest.sent().isEmpty(); }, 5000));
    EXPECT_EQ(comTest.sent(), QByteArray("#G"));
}

TEST_F(TestRunTest, UsbEnterDoesNothingWithASerialScannerAndOnlySelectsInButtonMode) {
    app.BarCode = true;
    app.ScannersType = 0;
    QSignalSpy selects(&run, &TestRun::barcodeSelectWanted);
    run.usbScannerEnter();
    EXPECT_EQ(selects.size(), 0);

    app.ScannersType = 1;
    app.STARTway = 1;
    run.usbScannerEnter();
    EXPECT_EQ(selects.size(), 1);
    // A start would have been due with a timer set before this one and as long: once this one
    // has fired, that start would have gone out.
    bool startWasDue = false;
    QTimer::singleShot(TestRun::kUsbStartDelayMs, [&] { startWasDue = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return startWasDue; }, 5000));
    EXPECT_TRUE(comTest.sent().isEmpty());
}

namespace {

// Tester steps, one letter each (see play()).
struct InterruptionCase {
    const char* name;
    const char* steps;
    bool underwayAtLoss;
    int stored;
    int told;
};

void PrintTo(const InterruptionCase& c, std::ostream* os) {
    *os << c.name;
}

class TestRunInterruption : public TestRunTest,
                            public testing::WithParamInterface<InterruptionCase> {};

} // namespace

// A test whose frames may have gone with the line, or of which nothing at all was seen, is never
// stored as if it were whole; the operator is told at its end instead. The next test that starts
// at the tester is whole again.
TEST_P(TestRunInterruption, AnEndAfterALostLineStoresOnlyAWholeTest) {
    QSignalSpy ended(&run, &TestRun::testEnded);
    QSignalSpy failures(&run, &TestRun::lineFailed);
    bool underwayAtLoss = false;
    for (const char* step = GetParam().steps; *step != '\0'; ++step) {
        underwayAtLoss = play(*step) || underwayAtLoss;
    }
    EXPECT_EQ(underwayAtLoss, GetParam().underwayAtLoss);
    EXPECT_EQ(ended.size(), GetParam().stored);
    EXPECT_EQ(failures.size(), GetParam().told);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, TestRunInterruption,
    testing::Values(InterruptionCase{"LostInATestStartedByTheProgram", "GSRLRE", true, 0, 1},
                    InterruptionCase{"LostInATestStartedAtTheTester", "SRLRE", true, 0, 1},
                    InterruptionCase{"LostBeforeTheStartWasSent", "GLSRE", true, 1, 0},
                    InterruptionCase{"TestBegunWhileTheLineWasDown", "LRE", false, 0, 1},
                    InterruptionCase{"LostWhileIdleThenAWholeTest", "LSRE", false, 1, 0},
                    InterruptionCase{"StoppedAtTheTesterThenAWholeTest", "SLPSRE", true, 1, 0},
                    InterruptionCase{"StartedAgainBeforeTheOldTestEnded", "SLGRE", true, 0, 1},
                    InterruptionCase{"TheTestAfterAnInterruptedOne", "SLRESRE", true, 1, 1},
                    InterruptionCase{"OnlyItsEndAfterTheProgramWasUp", "E", false, 0, 1},
                    InterruptionCase{"AnEndTwice", "SREE", false, 1, 1},
                    InterruptionCase{"AnEndAfterAStopAtTheTester", "SRPE", false, 0, 1},
                    InterruptionCase{"AnEndAfterAStartFromTheProgram", "GE", false, 1, 0}),
    [](const testing::TestParamInfo<InterruptionCase>& info) { return info.param.name; });

// A tick with both buffers empty changes nothing, so the poll may skip it.
TEST_F(TestRunTest, QuietOnlyWhileNothingIsBufferedOnEitherLine) {
    EXPECT_TRUE(run.quiet());
    comTest.receive("Y");
    EXPECT_FALSE(run.quiet());
    run.tick();
    EXPECT_FALSE(run.quiet()) << "the read is still arriving";
    run.tick();
    EXPECT_TRUE(run.quiet());
    comSNo.receive("A");
    EXPECT_FALSE(run.quiet());
}

namespace {

// Tester steps (see play()), and how many product numbers they give out.
struct NumberingCase {
    const char* name;
    const char* steps;
    int numbersGiven;
};

void PrintTo(const NumberingCase& c, std::ostream* os) {
    *os << c.name;
}

class TestRunNumbering : public TestRunTest, public testing::WithParamInterface<NumberingCase> {};

} // namespace

// Every product tested gets a number of its own, also one whose "S" came before the program was
// up; a test started again before any result is the same product.
TEST_P(TestRunNumbering, EveryProductTestedIsNumberedOnce) {
    QSignalSpy numbering(&run, &TestRun::newProductStarted);
    const NumberingCase& steps = GetParam();
    for (const char* step = steps.steps; *step != '\0'; ++step) {
        play(*step);
    }
    EXPECT_EQ(numbering.size(), steps.numbersGiven);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, TestRunNumbering,
    testing::Values(NumberingCase{"StartedAtTheTester", "SRE", 1},
                    NumberingCase{"StartedByTheProgram", "GSRE", 1},
                    NumberingCase{"BegunBeforeTheProgramWasUp", "RRE", 1},
                    NumberingCase{"BegunBeforeTheProgramWasUpThenTheNext", "RRESRE", 2},
                    NumberingCase{"StoppedBeforeAnyResultThenStartedAgain", "SPSRE", 1},
                    NumberingCase{"StoppedAfterAResultThenTheNext", "SRPSRE", 2}),
    [](const testing::TestParamInfo<NumberingCase>& info) { return info.param.name; });

// A test started before midnight and begun at the tester after it carries the day of its "S".
TEST_F(TestRunTest, TheTestDateIsTheDayOfTheStartThatBeganIt) {
    QDate today(2026, 12, 14);
    TestRun clocked(app, board, comTest, comSNo, [&] { return today; });
    QSignalSpy dates(&clocked, &TestRun::testDateChanged);
    clocked.Start();
    today = today.addDays(1);
    comTest.receive(eventFrame('S'));
    clocked.tick();
    clocked.tick();
    ASSERT_EQ(dates.size(), 2);
    EXPECT_EQ(dates.at(0).at(0).toDate(), QDate(2026, 12, 14));
    EXPECT_EQ(dates.at(1).at(0).toDate(), QDate(2026, 12, 15));
}

// A second start while a test runs (a product scanned early, a double press) is refused and told
// once; the readings the test has so far stay on the board, and the test is stored whole.
TEST_F(TestRunTest, AStartDuringATestKeepsItsReadingsAndIsToldOnce) {
    board.TestSlots[0].GroupKind = 1;
    board.TestSlots[2].GroupKind = 3;
    QSignalSpy refused(&run, &TestRun::startRefused);
    QSignalSpy ended(&run, &TestRun::testEnded);
    run.Start();
    deliver(eventFrame('S'));
    QByteArray failedGround = resultFrame(0, 1);
    failedGround[3] = 1;
    deliver(failedGround);
    comTest.clearSent();
    run.Start();
    run.Start();
    EXPECT_EQ(refused.size(), 1);
    EXPECT_TRUE(comTest.sent().isEmpty()) << "no second #G reaches the tester";
    EXPECT_TRUE(board.TestSlots[0].Tested);
    EXPECT_FALSE(board.TestSlots[0].Passed);
    EXPECT_EQ(board.TestSlots[0].MeasuredSet.trimmed(), QStringLiteral("1500A"));
    deliver(resultFrame(2, 3));
    deliver(eventFrame('E'));
    ASSERT_EQ(ended.size(), 1);
    EXPECT_FALSE(board.TestSlots[0].Passed) << "the failed ground result is stored as failed";
    run.Start();
    EXPECT_EQ(comTest.sent(), QByteArray("#G")) << "after the end the next start goes out";
}

// A test whose "S" never arrived, right after a complete one: its first result begins it, so the
// slots it does not reach are untested, never the last product's passed readings.
TEST_F(TestRunTest, AResultWithNoStartSeenBeginsATestOfItsOwn) {
    board.TestSlots[0].GroupKind = 1;
    board.TestSlots[2].GroupKind = 3;
    QSignalSpy numbering(&run, &TestRun::newProductStarted);
    QSignalSpy cleared(&run, &TestRun::resultLinesCleared);
    deliver(eventFrame('S'));
    deliver(resultFrame(0, 1));
    deliver(resultFrame(2, 3));
    deliver(eventFrame('E'));
    ASSERT_TRUE(board.TestSlots[0].Passed);
    deliver(resultFrame(2, 3));
    EXPECT_EQ(numbering.size(), 2);
    EXPECT_EQ(cleared.size(), 2);
    EXPECT_TRUE(board.TestSlots[0].untested());
    EXPECT_FALSE(board.TestSlots[0].Passed);
}

// After a stop, a result still on its way belongs to the stopped test: it takes no number, and
// an "E" that crossed the stop stores that test without a word about unseen tests.
TEST_F(TestRunTest, AnEndThatCrossesAStopStoresTheStoppedTest) {
    QSignalSpy numbering(&run, &TestRun::newProductStarted);
    QSignalSpy ended(&run, &TestRun::testEnded);
    QSignalSpy failures(&run, &TestRun::lineFailed);
    run.Start();
    deliver(eventFrame('S'));
    deliver(resultFrame(2, 3));
    run.Stop();
    deliver(resultFrame(2, 3));
    EXPECT_EQ(numbering.size(), 1);
    deliver(eventFrame('E'));
    EXPECT_EQ(ended.size(), 1);
    EXPECT_EQ(failures.size(), 0);
}

// The self-check's frames are the test box's: they number nothing, store nothing and leave the
// last product's readings on the board.
TEST_F(TestRunTest, SelfCheckFramesNeitherNumberNorStore) {
    board.TestSlots[2].GroupKind = 3;
    deliver(eventFrame('S'));
    deliver(resultFrame(2, 3));
    deliver(eventFrame('E'));
    const auto lastProduct = board.TestSlots;
    QSignalSpy numbering(&run, &TestRun::newProductStarted);
    QSignalSpy ended(&run, &TestRun::testEnded);
    QSignalSpy lines(&run, &TestRun::resultLineChanged);
    run.selfCheckOpened();
    for (const char step : {'S', 'R', 'R', 'E'}) {
        deliver(step == 'R' ? resultFrame(0, 1) : eventFrame(step));
    }
    run.selfCheckClosed();
    deliver(resultFrame(1, 2));
    EXPECT_EQ(lines.size(), 3) << "the self-check's results and a late one are shown";
    EXPECT_EQ(numbering.size(), 0);
    EXPECT_EQ(ended.size(), 0);
    EXPECT_EQ(board.TestSlots[2], lastProduct[2]);
}

// A start the tester never answers is told, the line is to be opened again, and the run is idle.
TEST_F(TestRunTest, AStartTheTesterDoesNotAnswerIsTold) {
    run.setAnswerTime(10);
    QSignalSpy silent(&run, &TestRun::testerSilent);
    QSignalSpy failures(&run, &TestRun::lineFailed);
    run.Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return silent.size() == 1; }, 5000));
    EXPECT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.at(0).at(0).toString().contains(QStringLiteral("测试仪没有响应")));
    EXPECT_EQ(run.state(), RunState::Idle);
    comTest.clearSent();
    run.Start();
    EXPECT_EQ(comTest.sent(), QByteArray("#G"));
}
