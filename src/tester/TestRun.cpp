#include "tester/TestRun.h"

#include "common/AppError.h"
#include "common/AppState.h"
#include "common/CodePage936.h"
#include "platform/SerialPort.h"

namespace {

QString noticeText(RunNotice notice) {
    switch (notice) {
    case RunNotice::Busy:
        return QStringLiteral("测试仪上的测试还没有结束，这次启动没有执行；扫描的条形码留给下一次"
                              "测试。如果测试仪已经停下，请先按“停止”，再启动。");
    case RunNotice::NoAnswer:
        return QStringLiteral("测试仪没有响应：启动命令发出后没有收到测试开始。程序已重新打开与"
                              "测试仪的串口，请检查测试仪和连接线后重新启动。");
    case RunNotice::EndUnseen:
        return QStringLiteral("测试仪报告了一次测试结束，但程序没有收到这次测试的开始和结果，"
                              "测试结果没有保存。请重新测试。");
    case RunNotice::EndIncomplete:
        return QStringLiteral("本次测试进行中与测试仪的连接断开过，或程序没有收到测试的开始，"
                              "测试结果不完整，没有保存。请重新测试。");
    case RunNotice::EndMissed:
        return QStringLiteral("测试仪开始了新的测试，但程序没有收到上一次测试的结束，上一次测试"
                              "的结果没有保存。请重新测试上一个产品。");
    case RunNotice::TestAbandoned:
        return QStringLiteral("开始自检时测试还没有结束，这次测试的结果不会保存。请重新测试。");
    case RunNotice::None:
        break;
    }
    return {};
}

} // namespace

TestRun::TestRun(AppState& app, ResultBoard& board, SerialPort& comTest, SerialPort& comSNo,
                 Clock today, QObject* parent)
    : QObject(parent), app_(app), board_(board), comTest_(comTest), comSNo_(comSNo),
      today_(std::move(today)) {
    answer_.setSingleShot(true);
    answer_.setInterval(kAnswerTimeMs);
    connect(&answer_, &QTimer::timeout, this, [this] { on(RunEvent::NoAnswer); });
}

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
    on(RunEvent::Start);
    emit barcodeFocusWanted();
}

void TestRun::Stop() {
    on(RunEvent::Stop);
    emit barcodeFocusWanted();
}

void TestRun::lineLost() {
    on(RunEvent::LineLost);
}

void TestRun::lineBack() {
    on(RunEvent::LineBack);
}

void TestRun::portsClosed() {
    on(RunEvent::PortsClosed);
}

void TestRun::portsReopened() {
    on(RunEvent::PortsReopened);
}

void TestRun::selfCheckOpened() {
    on(RunEvent::SelfCheckOpened);
}

void TestRun::selfCheckClosed() {
    on(RunEvent::SelfCheckClosed);
}

void TestRun::on(RunEvent event) {
    const RunState before = table_.state();
    carryOut(table_.on(event));
    if (table_.state() != RunState::Requested) {
        answer_.stop();
    }
    if (table_.state() != before) {
        emit stateChanged(table_.state());
    }
}

// In the order a test needs: the command first (a start that never reached the tester changes
// nothing else), then the board, then the number, the reading, the record, and what is told.
void TestRun::carryOut(const RunStep& step) {
    if (step.has(RunStep::SendGo) && !send("#G")) {
        carryOut(table_.on(RunEvent::StartNotSent));
        return;
    }
    if (step.has(RunStep::SendStop)) {
        send("#U");
    }
    beginTest(step);
    takeResult(step);
    if (step.has(RunStep::Store)) {
        emit testEnded();
    }
    tell(step.notice);
    if (step.has(RunStep::CheckLine)) {
        emit testerSilent();
    }
    if (step.has(RunStep::AwaitAnswer)) {
        answer_.start();
    }
}

void TestRun::beginTest(const RunStep& step) {
    if (step.has(RunStep::ClearReadings)) {
        board_.beginTest();
    }
    if (step.has(RunStep::ClearLines)) {
        emit resultLinesCleared();
    }
    if (step.has(RunStep::DateTest)) {
        emit testDateChanged(today_());
    }
    if (step.has(RunStep::Number)) {
        emit newProductStarted();
    }
    if (step.has(RunStep::ClearReadings) || step.has(RunStep::Number)) {
        emit testBegun();
    }
}

// A result shown only (the self-check's, or one of a test that will not be stored) leaves the
// board as the last test left it, so that nothing of it can be saved or printed as a product's.
void TestRun::takeResult(const RunStep& step) {
    if (!step.has(RunStep::Record) && !step.has(RunStep::ShowOnly)) {
        return;
    }
    const auto kept = board_.TestSlots;
    board_.DecodeResult(framer_.lastFrame());
    if (const auto line = board_.BuildResultText()) {
        emit resultLineChanged(*line);
    }
    if (step.has(RunStep::ShowOnly)) {
        board_.TestSlots = kept;
    }
}

void TestRun::tell(RunNotice notice) {
    if (notice == RunNotice::None) {
        return;
    }
    if (notice == RunNotice::Busy) {
        emit startRefused(noticeText(notice));
        return;
    }
    emit lineFailed(noticeText(notice));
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

// A result frame that has no line (a slot above 5, an unknown kind) is ignored whole: it neither
// begins a test nor numbers a product.
void TestRun::testerStep() {
    const auto read = framer_.poll(comTest_);
    if (!read) {
        return;
    }
    switch (*read) {
    case TesterReadKind::TestStarted:
        on(RunEvent::TesterStarted);
        break;
    case TesterReadKind::ResultFrame:
        if (ResultBoard::hasLine(framer_.lastFrame())) {
            on(RunEvent::Result);
        }
        break;
    case TesterReadKind::TestEnded:
        on(RunEvent::TesterEnded);
        break;
    case TesterReadKind::TestStopped:
        on(RunEvent::TesterStopped);
        break;
    case TesterReadKind::Dropped:
    case TesterReadKind::ShortFrame:
    case TesterReadKind::OtherEvent:
        break;
    }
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
    onScannedCode(withoutControlCharacters(code));
}

// Noise on the scanner line (a NUL, an escape) is no part of a barcode, and a NUL would cut the
// text short in every output that stores it; a tab is a character some labels carry.
QString TestRun::withoutControlCharacters(const QString& code) {
    QString kept;
    kept.reserve(code.size());
    for (const QChar c : code) {
        if (c == QLatin1Char('\t') || (c.unicode() >= 0x20 && c.unicode() != 0x7F)) {
            kept.append(c);
        }
    }
    return kept;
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
    if (startsByBarcode(app_.STARTway)) {
        Start();
    }
}

void TestRun::usbScannerEnter() {
    if (!app_.BarCode || app_.ScannersType != 1) {
        return;
    }
    if (startsByBarcode(app_.STARTway)) {
        QTimer::singleShot(kUsbStartDelayMs, this, &TestRun::Start);
    }
    emit barcodeSelectWanted();
}
