#include "shell/LineStatusDisplay.h"

#include "central/CentralLink.h"
#include "shell/SerialLines.h"
#include "shell/frmMain.h"
#include "tester/TestRun.h"

namespace {

QString lineStateText(const QString& device, const SerialPort& port, LineState state) {
    const QString name = QStringLiteral("%1 Com%2 ").arg(device).arg(port.CommPort());
    switch (state) {
    case LineState::Open:
        return name + QStringLiteral("已连接");
    case LineState::Lost:
        return name + QStringLiteral("断开，等待重连");
    case LineState::Closed:
        break;
    }
    return name + QStringLiteral("未连接");
}

} // namespace

LineStatusDisplay::LineStatusDisplay(SerialLines& lines, TestRun& run, frmMain& window,
                                     CentralLink& central, QObject* parent)
    : QObject(parent), lines_(lines), run_(run), window_(window), central_(central) {
    connect(&lines_, &SerialLines::testerLineChanged, this, &LineStatusDisplay::testerLineChanged);
    connect(&lines_, &SerialLines::scannerLineChanged, this,
            &LineStatusDisplay::scannerLineChanged);
}

void LineStatusDisplay::show() {
    const LineState tester = lines_.testerState();
    const LineState scanner = lines_.scannerState();
    const QString testerText = lineStateText(QStringLiteral("测试仪"), lines_.comTest(), tester);
    window_.showLineState(window_.lblTesterLine(), testerText, tester != LineState::Open);
    central_.setLineState(testerText);
    window_.showLineState(window_.lblScannerLine(),
                          scanner == LineState::Closed
                              ? QString()
                              : lineStateText(QStringLiteral("扫描器"), lines_.comSNo(), scanner),
                          scanner == LineState::Lost);
}

// The run hears of every change of the tester line: frames sent while it was closed or gone
// are missing from the test under way.
void LineStatusDisplay::testerLineChanged(LineState state) {
    show();
    switch (state) {
    case LineState::Open:
        run_.lineBack();
        return;
    case LineState::Closed:
        run_.portsClosed();
        return;
    case LineState::Lost:
        break;
    }
    QString text =
        QStringLiteral("与测试仪的串口连接（Com%1）断开了。线路恢复后程序会自动重新连接，"
                       "不用重新启动。")
            .arg(lines_.comTest().CommPort());
    if (run_.underway()) {
        text += QStringLiteral("正在进行的测试不会保存，请在连接恢复后重新测试。");
    }
    run_.lineLost();
    tellLoss(testerLossShown_, text);
}

void LineStatusDisplay::scannerLineChanged(LineState state) {
    show();
    if (state == LineState::Lost) {
        tellLoss(scannerLossShown_,
                 QStringLiteral("与条形码扫描器的串口连接（Com%1）断开了。线路恢复后程序会自动"
                                "重新连接。")
                     .arg(lines_.comSNo().CommPort()));
    }
}

// Told after the watch that noticed the loss, so that the watch goes on while the message is
// open; a loss of the same line meanwhile (a loose plug) shows on the line's label only.
void LineStatusDisplay::tellLoss(bool& shown, const QString& text) {
    if (shown) {
        return;
    }
    shown = true;
    QMetaObject::invokeMethod(
        this,
        [this, &shown, text] {
            emit lost(text);
            shown = false;
        },
        Qt::QueuedConnection);
}
