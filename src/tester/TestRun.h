#pragma once

#include "tester/ResultBoard.h"
#include "tester/ResultLine.h"
#include "tester/TestRunTable.h"
#include "tester/TesterFramer.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

struct AppState;
class SerialPort;

// Starts and stops tests and follows the tester's events and the serial scanner, polled from the
// main window's 20 ms tick. It holds no widget and no rule of its own: every event goes through
// the run's table (TestRunTable), and this class carries out the step the table decides, sending
// commands and announcing by signals what the window must show and the other subsystems must do.
class TestRun : public QObject {
    Q_OBJECT
public:
    // The wait before a start by a USB scanner lets the scanner finish typing.
    static constexpr int kUsbStartDelayMs = 100;
    // A tester that has not answered a start with "S" by then is taken as not listening.
    static constexpr int kAnswerTimeMs = 5000;

    using Clock = std::function<QDate()>;

    TestRun(AppState& app, ResultBoard& board, SerialPort& comTest, SerialPort& comSNo,
            Clock today = &QDate::currentDate, QObject* parent = nullptr);

    // How long a start waits for the tester's "S" (kAnswerTimeMs unless set).
    void setAnswerTime(int milliseconds) { answer_.setInterval(milliseconds); }

    void Start();
    void Stop();
    // One poll tick: the tester line, then the scanner line.
    void tick();
    // Enter pressed in the barcode box.
    void usbScannerEnter();
    // The tester line's device went, and came back.
    void lineLost();
    void lineBack();
    // The test-information window closed the ports, and opened them again.
    void portsClosed();
    void portsReopened();
    // The self-check window opened (its "#A" is sent by the caller) and closed.
    void selfCheckOpened();
    void selfCheckClosed();
    // Nothing is buffered on either line: ticks have nothing to do until the next byte arrives.
    bool quiet() const;

    RunState state() const { return table_.state(); }
    bool Testing() const { return table_.busy(); }
    bool underway() const { return table_.underway(); }
    bool NewProductPending() const { return table_.numberDue(); }
    void setNewProductPending(bool pending) { table_.setNumberDue(pending); }
    const TesterFramer& framer() const { return framer_; }
    // A scanned barcode starts a test in start ways 2 and 3.
    static bool startsByBarcode(int STARTway) { return STARTway == 2 || STARTway == 3; }

signals:
    void resultLineChanged(const ResultLine& line);
    void resultLinesCleared();
    // At every start of a test, from the program or at the tester: the date its record carries.
    void testDateChanged(const QDate& date);
    void barcodeFocusWanted();
    void barcodeSelectWanted();
    // A code read from the serial scanner, for the barcode box.
    void barcodeScanned(const QString& code);
    // The query or product history window is open: the code goes to a lookup there instead of
    // starting a test.
    void barcodeForQuery(const QString& code);
    // A new product begins: the product number is due to advance.
    void newProductStarted();
    // A test begins on the board (its readings cleared), after its number, if any, was given.
    void testBegun();
    // The "E" event: the finished test is to be stored and sent. Handlers take what they need of
    // the current test before returning, since the next test may begin right after.
    void testEnded();
    // A command could not be sent, or a test cannot be stored; the description is for the
    // operator.
    void lineFailed(const QString& description);
    // A start was refused because a test is under way; told once per test.
    void startRefused(const QString& description);
    // The tester did not answer a start: its line is to be checked and opened again.
    void testerSilent();
    // After every event that moved the run to another state, once its work is done.
    void stateChanged(RunState state);

private:
    void on(RunEvent event);
    void carryOut(const RunStep& step);
    void beginTest(const RunStep& step);
    void takeResult(const RunStep& step);
    void tell(RunNotice notice);
    void testerStep();
    void scannerStep();
    void onScannedCode(const QString& code);
    static QString withoutLineEnd(const QString& text);
    static QString withoutControlCharacters(const QString& code);
    bool send(const char* command);

    AppState& app_;
    ResultBoard& board_;
    SerialPort& comTest_;
    SerialPort& comSNo_;
    Clock today_;
    TesterFramer framer_;
    TestRunTable table_;
    QTimer answer_;
    qint64 lastScanCount_ = 0;
};
