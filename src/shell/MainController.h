#pragma once

#include "common/AppState.h"
#include "platform/Database.h"
#include "platform/QtSerialPort.h"
#include "platform/RecordSet.h"
#include "settings/SoftSet.h"
#include "tester/ResultBoard.h"
#include "tester/TestRun.h"

#include <QObject>
#include <QTimer>
#include <optional>

class frmMain;
class Prompter;

// Owns everything that lasts for the whole run (databases, serial lines, the test run, timers)
// and wires it to the main window: the start-up sequence, the activation steps, the clock and
// the exit procedure.
class MainController : public QObject {
    Q_OBJECT
public:
    static constexpr int kPollIntervalMs = 20;

    MainController(const QString& appDir, frmMain& window, Prompter& prompter);

    // The start-up sequence; a failure stops it with one message, the window stays usable.
    void startUp();
    // Asks before ending the program; refuses while a started test runs.
    void ExitProcedure();
    // Each time the main window becomes active.
    void activate();

    const AppState& app() const { return app_; }
    const ResultBoard& board() const { return board_; }
    TestRun& testRun() { return run_; }
    bool pollRunning() const { return tmrComTest_.isActive(); }

signals:
    // The exit procedure has approved the end of the program.
    void exitApproved();

private:
    void openDatabases();
    void fillInformationPanel();
    void openTesterPort();
    void setUpScannerPort();
    void readScannersType();
    void setUpTransferButtons();
    void showClock();
    void connectWindow();
    void connectTestRun();
    void showLine(const ResultLine& line);
    void warn(const QString& text);
    void writeExitSettings();

    AppState app_;
    frmMain& window_;
    Prompter& prompter_;
    Database settingsDb_;
    Database pendingDb_;
    std::optional<SoftSet> softSet_;
    std::optional<RecordSet> pending_;
    QtSerialPort comTest_;
    QtSerialPort comSNo_;
    ResultBoard board_;
    TestRun run_;
    QTimer tmrComTest_;
    QTimer timer1_;
};
