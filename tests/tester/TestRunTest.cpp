#include "ScriptedSerialPort.h"

#include "common/AppState.h"
#include "tester/TestRun.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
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

    AppState app;
    ResultBoard board;
    ScriptedSerialPort comTest;
    ScriptedSerialPort comSNo;
    TestRun run{app, board, comTest, comSNo};
};

} // namespace

TEST_F(TestRunTest, StartSendsGoMarksEverySlotPassedAndStopSendsU) {
    board.TestSlots[3].Passed = false;
    QSignalSpy dates(&run, &TestRun::testDateChanged);
    run.Start();
    EXPECT_EQ(comTest.sent(), QByteArray("#G"));
    EXPECT_TRUE(run.Testing());
    EXPECT_TRUE(board.TestSlots[3].Passed);
    ASSERT_EQ(dates.size(), 1);
    EXPECT_EQ(dates.at(0).at(0).toDate(), QDate::currentDate());

    run.Stop();
    EXPECT_EQ(comTest.sent(), QByteArray("#G#U"));
    EXPECT_FALSE(run.Testing());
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
                    ScanCase{"no line feed", 3, false, "AB123\r", nullptr, false, false},
                    ScanCase{"lone line feed", 3, false, "\n", "", true, false},
                    ScanCase{"GBK code", 1, false, "\xBD\xD3\xB5\xD8\r\n", "接地", false, false}));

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
    QTest::qWait(2 * TestRun::kUsbStartDelayMs);
    EXPECT_TRUE(comTest.sent().isEmpty());
}

TEST_F(TestRunTest, ALostTesterLineIsToldOnceAndThePollGoesOn) {
    QSignalSpy failures(&run, &TestRun::lineFailed);
    comTest.loseLine();
    for (int i = 0; i < 5; ++i) {
        run.tick();
    }
    EXPECT_EQ(failures.size(), 1);
    comTest.PortOpen(true);
    deliver(eventFrame('E'));
    comTest.loseLine();
    run.tick();
    EXPECT_EQ(failures.size(), 2);
}
