#include "tester/TestRun.h"

#include "common/AppError.h"
#include "common/AppState.h"
#include "common/CodePage936.h"
#include "platform/SerialPort.h"

#include <QTimer>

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
    emit barcodeFocusWanted();
}

void TestRun::Stop() {
    send("#U");
    testing_ = false;
    emit barcodeFocusWanted();
}

void TestRun::tick() {
    reportLostLines();
    testerStep();
    scannerStep();
}

// Each loss is told once; the poll goes on, and a reopened port is watched afresh.
void TestRun::reportLostLines() {
    reportLoss(comTest_, testerLossReported_,
               QStringLiteral("与测试仪的串口连接已断开，请检查连线后重新打开端口。"));
    reportLoss(comSNo_, scannerLossReported_,
               QStringLiteral("与条形码扫描器的串口连接已断开，请检查连线。"));
}

// The flag is set before the signal goes out: a handler that shows a message runs a nested
// event loop in which the next tick must not tell the same loss again.
void TestRun::reportLoss(const SerialPort& port, bool& reported, const QString& description) {
    const bool lost = port.LineLost();
    const bool isNew = lost && !reported;
    reported = lost;
    if (isNew) {
        emit lineFailed(description);
    }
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
        testing_ = false;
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
    board_.beginTest();
    emit resultLinesCleared();
    emit testDateChanged(QDate::currentDate());
    if (newProductPending_) {
        emit newProductStarted();
        newProductPending_ = false;
    }
}

void TestRun::onResultFrame() {
    newProductPending_ = true;
    if (!board_.DecodeResult(framer_.lastFrame())) {
        return;
    }
    if (const auto line = board_.BuildResultText()) {
        emit resultLineChanged(*line);
    }
}

void TestRun::onTestEnded() {
    testing_ = false;
    emit testEnded();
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
