#pragma once

#include "central/CentralLink.h"
#include "common/AppState.h"
#include "params/ParameterGroups.h"
#include "params/frmparaset.h"
#include "platform/InstallationKey.h"
#include "platform/OrderedJobRunner.h"
#include "platform/SecretBox.h"
#include "printing/QtPrintProgress.h"
#include "printing/QtReportPrinter.h"
#include "printing/ReportPrinting.h"
#include "query/frmParaCheck.h"
#include "records/EndOfTestPipeline.h"
#include "records/RecordFileStore.h"
#include "records/RecordSaving.h"
#include "records/TestRecord.h"
#include "records/WorkbookExporter.h"
#include "shell/ChildWindows.h"
#include "shell/ExitSequence.h"
#include "shell/InformationNotes.h"
#include "shell/LinePoll.h"
#include "shell/ProductNumberStore.h"
#include "shell/RunDatabases.h"
#include "shell/SerialLines.h"
#include "shell/StartUpSequence.h"
#include "shell/frmhelp.h"
#include "statistics/frmHistory.h"
#include "statistics/frmStatistics.h"
#include "tester/ResultBoard.h"
#include "tester/TestRun.h"
#include "tester/frmCheck.h"
#include "testinfo/ProductNumbering.h"
#include "transfer/FtpClient.h"
#include "transfer/FtpSettingsEditor.h"
#include "transfer/FtpSettingsStore.h"
#include "transfer/PendingQueue.h"
#include "transfer/frmFTP.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <optional>

class frmCentral;
class frmMain;
class frmSystem;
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
    // The parameter window while it is open.
    frmparaset* parameterWindow() const { return frmparaset_.data(); }
    frmCheck* selfCheckWindow() const { return frmCheck_.data(); }
    frmhelp* helpWindow() const { return frmhelp_.data(); }
    // The query window while it is open.
    frmParaCheck* queryWindow() const { return frmParaCheck_.data(); }
    frmStatistics* statisticsWindow() const { return frmStatistics_.data(); }
    frmHistory* historyWindow() const { return frmHistory_.data(); }
    const ProductNumbering& numbering() const { return numbering_; }
    const RecordSaving& saving() const { return saving_; }
    WorkbookExporter& exporter() { return exporter_; }
    OrderedJobRunner& endOfTestWorker() { return endOfTest_; }
    // The FTP settings window while it is open.
    frmFTP* ftpWindow() const { return frmFTP_.data(); }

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
    void openTestInformation();
    void showStartWay(int STARTway);
    void connectTransfer();
    void showTransfer(bool on);
    SecretBox& secretBox();
    FtpSettingsStore& ftpSettings();
    void sealClearPasswords();
    void openFtpSettings();
    void ftpConfirmed(const FtpConfirmation& confirmation);
    void startPoll();
    void connectLines();
    void showLineStates();
    void testerLineChanged(LineState state);
    void scannerLineChanged(LineState state);
    void tellLineLoss(bool& shown, const QString& text);
    void showClock();
    void connectNotes();
    void connectWindow();
    void connectStartUp();
    void connectTestRun();
    void showLine(const ResultLine& line);
    void showParameterSummary(const ParameterSummary& summary);
    void openParameterWindow();
    void parameterWindowClosed();
    void openQueryWindow();
    void handBarcodeToQuery(const QString& code);
    void openStatisticsWindow(const QString& path);
    void openHistoryWindow(const QString& barcode, const QString& productNo, const QString& path);
    void barcodeEntered();
    void warn(const QString& text);
    void openSelfCheck();
    void selfCheckClosed();
    void childWindowClosed();
    void openHelp();
    void sendToTester(const QString& command);
    void startCentral();
    void openCentralSettings();

    AppState app_;
    frmMain& window_;
    ChildWindows children_;
    Prompter& prompter_;
    RunDatabases databases_;
    InformationNotes notes_;
    SerialLines lines_;
    ResultBoard board_;
    TestRun run_;
    LinePoll poll_{run_};
    // A loss message of that line is waiting or open.
    bool testerLossShown_ = false;
    bool scannerLossShown_ = false;
    QTimer timer1_;
    std::optional<ParameterGroups> paraGroups_;
    // Open child windows; each deletes itself when it closes.
    QPointer<frmparaset> frmparaset_;
    ProductNumbering numbering_;
    ProductNumberStore productNumbers_;
    QPointer<frmSystem> frmSystem_;
    QPointer<frmCheck> frmCheck_;
    QPointer<frmhelp> frmhelp_;
    QPointer<frmParaCheck> frmParaCheck_;
    QPointer<frmStatistics> frmStatistics_;
    QPointer<frmHistory> frmHistory_;
    QPointer<frmCentral> frmCentral_;
    // Called back by the end-of-test worker, so it is ended after the worker.
    CentralLink central_;
    QPointer<frmFTP> frmFTP_;
    // Made when first needed, once the settings are open.
    QString keyFilePath_;
    std::optional<SecretBox> secretBox_;
    std::optional<FtpSettingsStore> ftpSettings_;
    std::optional<FtpSettingsEditor> ftpEditor_;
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
};
