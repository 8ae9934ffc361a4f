#pragma once

#include "tester/ResultBoard.h"
#include "tester/ResultLine.h"
#include "tester/TesterFramer.h"

#include <QDate>
#include <QObject>
#include <QString>

struct AppState;
class SerialPort;

// Starts and stops tests and follows the tester's events and the serial scanner, polled from the
// main window's 20 ms tick. It holds no widget: what the window must show is announced by signals,
// and the numbering and end-of-test work of other subsystems hang on its events.
class TestRun : public QObject {
    Q_OBJECT
public:
    // The wait before a start by a USB scanner lets the scanner finish typing.
    static constexpr int kUsbStartDelayMs = 100;

    TestRun(AppState& app, ResultBoard& board, SerialPort& comTest, SerialPort& comSNo,
            QObject* parent = nullptr);

    void Start();
    void Stop();
    // One poll tick: the tester line, then the scanner line.
    void tick();
    // Enter pressed in the barcode box.
    void usbScannerEnter();
    // The tester line went. Frames of the test under way, or of one begun before the line came
    // back, are lost, so that test's "E" stores nothing; the next "S" or "P" starts afresh. True
    // when a test was under way.
    bool testerLineLost();
    // Nothing is buffered on either line: ticks have nothing to do until the next byte arrives.
    bool quiet() const;

    bool Testing() const { return testing_; }
    bool NewProductPending() const { return newProductPending_; }
    void setNewProductPending(bool pending) { newProductPending_ = pending; }
    const TesterFramer& framer() const { return framer_; }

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
    // The "S" event of a new product: the product number is due to advance.
    void newProductStarted();
    // The "E" event: the finished test is to be stored and sent. Handlers take what they need of
    // the current test before returning, since the next test may begin right after.
    void testEnded();
    // A command could not be sent, or a test cannot be stored; the description is for the
    // operator.
    void lineFailed(const QString& description);

private:
    void testerStep();
    void scannerStep();
    void onResultFrame();
    void onTestStarted();
    void numberNewProduct();
    void onTestEnded();
    void onTestStopped();
    void onScannedCode(const QString& code);
    static QString withoutLineEnd(const QString& text);
    bool send(const char* command);
    bool startsByBarcode() const;

    AppState& app_;
    ResultBoard& board_;
    SerialPort& comTest_;
    SerialPort& comSNo_;
    TesterFramer framer_;
    bool testing_ = false;
    bool newProductPending_ = false;
    qint64 lastScanCount_ = 0;
    // From a start (the program's or the tester's "S") to its "E" or "P".
    bool underway_ = false;
    bool interrupted_ = false;
};
