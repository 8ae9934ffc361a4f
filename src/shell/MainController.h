#pragma once

#include "central/CentralLink.h"
#include "common/AppState.h"
#include "params/ParameterGroups.h"
#include "platform/InstallationKey.h"
#include "platform/OrderedJobRunner.h"
#include "printing/QtPrintProgress.h"
#include "printing/QtReportPrinter.h"
#include "printing/ReportPrinting.h"
#include "records/EndOfTestPipeline.h"
#include "records/RecordFileStore.h"
#include "records/RecordSaving.h"
#include "records/TestRecord.h"
#include "records/WorkbookExporter.h"
#include "shell/ExitSequence.h"
#include "shell/InformationNotes.h"
#include "shell/LinePoll.h"
#include "shell/LineStatusDisplay.h"
#include "shell/ProductNumberStore.h"
#include "shell/RunDatabases.h"
#include "shell/SerialLines.h"
#include "shell/StartUpSequence.h"
#include "shell/StationSecrets.h"
#include "shell/StationWindows.h"
#include "tester/ResultBoard.h"
#include "tester/TestRun.h"
#include "testinfo/ProductNumbering.h"
#include "transfer/FtpClient.h"
#include "transfer/PendingQueue.h"

#include <QObject>
#include <QTimer>
#include <memory>
#include <optional>

class frmMain;
class ParameterSummary;
class Prompter;

// Owns everything that lasts for the whole run (databases, serial lines, the test run, timers)
// and wires it to the main window. The start-up, the exit and the serial lines are classes of
// their own; this class connects what they announce to what the window shows.
class MainController : public QObject {
    Q_OBJECT
public:
    // The record files are reached through `recordStore`, on the end-of-test worker; the FTP
    // password is sealed under the installation key in `keyFilePath`.
    MainController(const QString& appDir, frmMain& window, Prompter& prompter,
                   std::shared_ptr<RecordStore> recordStore = std::make_shared<RecordFileStore>(),
                   const QString& keyFilePath = InstallationKey::defaultPath());
    ~MainController() override;

    // The start-up sequence; the failures of its steps are told in one message at its end, and
    // the window stays usable.
    void startUp();
    // Asks before ending the program; refuses while a started test runs. Waits for the
    // end-of-test work still queued, a bounded time before the operator is asked.
    void ExitProcedure();
    // Each time the main window becomes active.
    void activate();

    const AppState& app() const { return app_; }
    const ResultBoard& board() const { return board_; }
    TestRun& testRun() { return run_; }
    // The poll was started and runs for the rest of the run, asleep while the lines are quiet.
    bool pollRunning() const { return poll_.running(); }
    bool pollAwake() const { return poll_.awake(); }
    // The child windows, and which of them are open.
    const StationWindows& windows() const { return windows_; }
    const ProductNumbering& numbering() const { return numbering_; }
    const RecordSaving& saving() const { return saving_; }
    WorkbookExporter& exporter() { return exporter_; }
    OrderedJobRunner& endOfTestWorker() { return endOfTest_; }

signals:
    // The exit procedure has approved the end of the program.
    void exitApproved();

private:
    void composeEndOfTest();
    void connectSaving();
    TestRecord takeRecord() const;
    void testEnded();
    void showAutosave(bool on);
    void setBusyPointer(bool busy);
    void buildParameterGroups();
    void showStartWay(int STARTway);
    void connectTransfer();
    void connectCentral();
    void showTransfer(bool on);
    void startPoll();
    void connectLines();
    void showClock();
    void connectNotes();
    void connectWindow();
    void connectStartUp();
    void connectTestRun();
    void showLine(const ResultLine& line);
    void showParameterSummary(const ParameterSummary& summary);
    void barcodeEntered();
    void warn(const QString& text);
    void startCentral();

    AppState app_;
    frmMain& window_;
    Prompter& prompter_;
    RunDatabases databases_;
    InformationNotes notes_;
    SerialLines lines_;
    ResultBoard board_;
    TestRun run_;
    LinePoll poll_{run_};
    QTimer timer1_;
    std::optional<ParameterGroups> paraGroups_;
    ProductNumbering numbering_;
    ProductNumberStore productNumbers_;
    // Called back by the end-of-test worker, so it is ended after the worker.
    CentralLink central_;
    LineStatusDisplay lineStatus_;
    StationSecrets secrets_;
    // Jobs of the end-of-test worker hand files to it, so it outlives the worker.
    std::unique_ptr<FtpClient> ftpClient_;
    // Stores and sends finished tests off the window thread. Built before everything that posts
    // to it and ended after them, it finishes what they asked.
    OrderedJobRunner endOfTest_;
    EndOfTestPipeline pipeline_{endOfTest_};
    WorkbookExporter exporter_;
    RecordSaving saving_;
    PendingQueue pendingQueue_;
    StartUpSequence startUp_;
    ExitSequence exit_;
    // Reports of the current test and of the records the query window found.
    QtReportPrinter printer_;
    QtPrintProgress printProgress_;
    ReportPrinting printing_{printer_, prompter_, printProgress_};
    // Ended first: the open windows work on the parts above.
    StationWindows windows_;
};
