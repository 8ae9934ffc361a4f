#include "tester/TestRun.h"

#include "common/AppError.h"
#include "common/AppState.h"
#include "common/CodePage936.h"
#include "platform/SerialPort.h"

#include <QTimer>
#include <utility>

TestRun::TestRun(AppState& app, ResultBoard& board, SerialPort& comTest, SerialPort& comSNo,
                 QObject* parent)
    : QObject(parent), app_(app), board_(board), comTest_(comTest), comSNo_(comSNo) {}

bool TestRun::send(const char* command) {
    try {
        comTest_.Output(QString::fromLatin1(command));
        return true;
    } catch (const AppError& error) {
        emit lineFailed(error.description());
        return false;
    }
}

void TestRun::Start() {
    board_.beginTest();
    // A start that never reached the tester is no running test: exit must not be refused for it.
    if (!send("#G")) {
        return;
    }
    emit testDateChanged(QDate::currentDate());
    testing_ = true;
    underway_ = true;
    emit barcodeFocusWanted();
}

void TestRun::Stop() {
    send("#U");
    testing_ = false;
    underway_ = false;
    emit barcodeFocusWanted();
}

void TestRun::tick() {
    testerStep();
    scannerStep();
}

// A tick with both buffers empty changes nothing, not even the counts remembered: skipping it
// cannot change how the next bytes are framed.
bool TestRun::quiet() const {
    return comTest_.InBufferCount() == 0 && comSNo_.InBufferCount() == 0;
}

// A test may also start at the tester while the line is down, its "S" lost with the line: so
// the mark is set whether or not a test is known to be under way.
bool TestRun::testerLineLost() {
    interrupted_ = true;
    return underway_;
}

void TestRun::testerStep() {
    const auto read = framer_.poll(comTest_);
    if (!read) {
        return;
    }
    switch (*read) {
    case TesterReadKind::TestStarted:
        onTestStarted();
        break;
    case TesterReadKind::ResultFrame:
        onResultFrame();
        break;
    case TesterReadKind::TestEnded:
        onTestEnded();
        break;
    case TesterReadKind::TestStopped:
        onTestStopped();
        break;
    case TesterReadKind::Dropped:
    case TesterReadKind::ShortFrame:
    case TesterReadKind::OtherEvent:
        break;
    }
}

// A test started at the tester's front panel is a new test too: it must neither inherit the
// readings of the last product nor the date of the last start from the program.
void TestRun::onTestStarted() {
    underway_ = true;
    interrupted_ = false;
    board_.beginTest();
    emit resultLinesCleared();
    emit testDateChanged(QDate::currentDate());
    numberNewProduct();
}

void TestRun::numberNewProduct() {
    if (newProductPending_) {
        emit newProductStarted();
        newProductPending_ = false;
    }
}

// A test whose start came before the program or its line was up is a product of its own all the
// same: without the number its "S" would have given, it would carry the number on display, which
// the next product is given again.
void TestRun::onResultFrame() {
    if (!underway_) {
        underway_ = true;
        numberNewProduct();
    }
    newProductPending_ = true;
    if (!board_.DecodeResult(framer_.lastFrame())) {
        return;
    }
    if (const auto line = board_.BuildResultText()) {
        emit resultLineChanged(*line);
    }
}

// A test whose frames were partly lost with the line would be stored with readings missing as if
// those items had not been tested: it is not stored at all, and the operator tests again.
//
// An "E" with nothing of its test seen in this run (no start from the program, no "S", no result
// since the last end) would store the board as it stands, empty after a restart or still holding
// the last product's readings under the number on display, which the next product is given again.
void TestRun::onTestEnded() {
    testing_ = false;
    const bool seen = std::exchange(underway_, false);
    const bool interrupted = std::exchange(interrupted_, false);
    if (!seen) {
        emit lineFailed(QStringLiteral("测试仪报告了一次测试结束，但程序没有收到这次测试的开始和"
                                       "结果，测试结果没有保存。请重新测试。"));
        return;
    }
    if (interrupted) {
        emit lineFailed(QStringLiteral(
            "本次测试进行中与测试仪的连接断开过，测试结果不完整，没有保存。请重新测试。"));
        return;
    }
    emit testEnded();
}

void TestRun::onTestStopped() {
    testing_ = false;
    underway_ = false;
    interrupted_ = false;
}

void TestRun::scannerStep() {
    const qint64 count = comSNo_.InBufferCount();
    if (count == 0) {
        return;
    }
    if (count != lastScanCount_) {
        lastScanCount_ = count;
        return;
    }
    const QString text = CodePage936::decode(comSNo_.Input());
    lastScanCount_ = 0;
    const QString code = withoutLineEnd(text);
    // A read without a line end is the front of a code split over a pause: the rest arrives as a
    // read of its own, and neither half is a code.
    if (code.size() == text.size()) {
        return;
    }
    onScannedCode(code);
}

// Scanners end a code in CR, LF or both, in either order, as they were set up; none of it
// belongs to the code.
QString TestRun::withoutLineEnd(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 &&
           (text.at(end - 1) == QLatin1Char('\r') || text.at(end - 1) == QLatin1Char('\n'))) {
        --end;
    }
    return text.left(end);
}

void TestRun::onScannedCode(const QString& code) {
    emit barcodeScanned(code);
    if (app_.QueryWindowOpen || app_.HistoryWindowOpen) {
        emit barcodeForQuery(code);
        return;
    }
    if (startsByBarcode()) {
        Start();
    }
}

void TestRun::usbScannerEnter() {
    if (!app_.BarCode || app_.ScannersType != 1) {
        return;
    }
    if (startsByBarcode()) {
        QTimer::singleShot(kUsbStartDelayMs, this, &TestRun::Start);
    }
    emit barcodeSelectWanted();
}

bool TestRun::startsByBarcode() const {
    return app_.STARTway == 2 || app_.STARTway == 3;
}
