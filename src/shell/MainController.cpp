#include "shell/MainController.h"

#include "central/CentralSettingsStore.h"
#include "common/AppError.h"
#include "platform/Prompter.h"
#include "platform/WidgetStyle.h"
#include "settings/Defaults.h"
#include "shell/frmMain.h"
#include "tester/ParameterSummary.h"
#include "transfer/CurlFtpClient.h"

#include <QDate>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTime>

namespace {
constexpr std::uint32_t kTransferOnColour = 0xFFC0C0;
constexpr std::uint32_t kTransferOffColour = 0xFFC0FF;
} // namespace

MainController::MainController(const QString& appDir, frmMain& window, Prompter& prompter,
                               std::shared_ptr<RecordStore> recordStore, const QString& keyFilePath)
    : window_(window), prompter_(prompter), lines_(app_, databases_.softSet),
      run_(app_, board_, lines_.comTest(), lines_.comSNo()),
      productNumbers_(numbering_, databases_.softSet, endOfTest_,
                      appDir + QStringLiteral("sysset.mdb")),
      central_(appDir, Defaults::databasePassword()), lineStatus_(lines_, run_, window_, central_),
      secrets_(app_, databases_, keyFilePath), ftpClient_(std::make_unique<CurlFtpClient>()),
      exporter_(appDir + QStringLiteral("record.xlsx"), endOfTest_),
      saving_(app_, prompter_, pipeline_, endOfTest_, std::move(recordStore)),
      pendingQueue_(app_, endOfTest_, *ftpClient_, prompter_,
                    [this] { return secrets_.ftpSettings().server(); }),
      startUp_(app_, databases_, notes_, lines_, board_.TestSlots, saving_, numbering_, run_,
               pendingQueue_, prompter_),
      exit_(app_, run_, saving_, productNumbers_, endOfTest_, prompter_),
      windows_({app_, window_, prompter_, databases_, notes_, lines_, run_, numbering_, paraGroups_,
                secrets_, central_, endOfTest_, pendingQueue_, printing_}) {
    app_.AppDir = appDir;
    timer1_.setInterval(1000);
    connect(&timer1_, &QTimer::timeout, this, &MainController::showClock);
    connectNotes();
    connectLines();
    connectWindow();
    connectStartUp();
    connectTestRun();
    composeEndOfTest();
    connectSaving();
    connectTransfer();
    connectCentral();
    showClock();
    timer1_.start();
}

MainController::~MainController() = default;

void MainController::startUp() {
    startUp_.run({[this] { lineStatus_.show(); }, [this] { buildParameterGroups(); },
                  [this] { secrets_.sealClearPasswords(); }, [this] { startCentral(); }});
}

// The installation's key is read only when sending is on, so a station without a central
// database never needs one.
void MainController::startCentral() {
    if (CentralSettingsStore::isEnabled(app_.configIniPath())) {
        central_.start(secrets_.centralSettings(), endOfTest_);
    }
}
// The parameter window works on the groups only when the start-up could open their table.
void MainController::buildParameterGroups() {
    if (!databases_.paraSet) {
        return;
    }
    paraGroups_.emplace(
        app_, *databases_.softSet, *databases_.paraSet, board_.TestSlots,
        [this](const QByteArray& bytes) { lines_.comTest().Output(bytes); },
        [this](const ParameterSummary& summary) { showParameterSummary(summary); });
}

// Where a scan starts the test, a test carries the barcode it began with: one scanned during it,
// or after it while it is still shown, is the next product's.
void MainController::showStartWay(int STARTway) {
    window_.cmdGo()->setEnabled(STARTway != 2);
    notes_.holdBarcode(TestRun::startsByBarcode(STARTway));
}

// The FTP button shows whether remote transfer is on and its server not known to be out of reach.
void MainController::showTransfer(bool on) {
    WidgetStyle::setBackground(window_.CmdFTP(), on ? kTransferOnColour : kTransferOffColour);
}

void MainController::startPoll() {
    poll_.start();
}

// The poll sleeps through quiet spells; every byte that comes in on either line wakes it.
void MainController::connectLines() {
    lines_.onArrival([this] { poll_.wake(); });
    connect(&lineStatus_, &LineStatusDisplay::lost, this, &MainController::warn);
}

void MainController::activate() {
    if (const std::optional<QString> failure = lines_.followScannerSettings()) {
        warn(*failure);
        return;
    }
    window_.focusBarcode();
}

void MainController::showClock() {
    notes_.showClock(QTime::currentTime());
}

void MainController::ExitProcedure() {
    if (!exit_.ExitProcedure()) {
        return;
    }
    poll_.stop();
    timer1_.stop();
    emit exitApproved();
}

// The window shows the notes; the barcode box is the one note the operator edits.
void MainController::connectNotes() {
    connect(&notes_, &InformationNotes::noteChanged, &window_, &frmMain::showNote);
    connect(window_.txtNote10(), &QLineEdit::textChanged, &notes_, &InformationNotes::showBarcode);
}

void MainController::connectWindow() {
    connect(window_.cmdGo(), &QPushButton::clicked, &run_, &TestRun::Start);
    connect(window_.cmdStop(), &QPushButton::clicked, &run_, &TestRun::Stop);
    connect(&window_, &frmMain::barcodeEnterPressed, this, &MainController::barcodeEntered);
    connect(&window_, &frmMain::activated, this, &MainController::activate);
    connect(window_.cmdparaset(), &QPushButton::clicked, &windows_,
            &StationWindows::openParameterWindow);
    connect(window_.cmdsystem(), &QPushButton::clicked, &windows_,
            &StationWindows::openTestInformation);
    connect(window_.CmdCheck(), &QPushButton::clicked, &windows_, &StationWindows::openSelfCheck);
    connect(window_.cmdHelp(), &QPushButton::clicked, &windows_, &StationWindows::openHelp);
    connect(window_.cmdDataBase(), &QPushButton::clicked, &windows_,
            &StationWindows::openQueryWindow);
    connect(window_.cmdStatistics(), &QPushButton::clicked, this,
            [this] { windows_.openStatisticsWindow(saving_.SavePath()); });
    connect(&windows_, &StationWindows::startWayChanged, this, &MainController::showStartWay);
    // Taken as each copy is drawn: the clock note is the time of printing.
    connect(window_.cmdPrint(), &QPushButton::clicked, this,
            [this] { printing_.printCurrentTest([this] { return takeRecord(); }); });
    connect(window_.cmdCentral(), &QPushButton::clicked, &windows_,
            &StationWindows::openCentralSettings);
    connect(&window_, &frmMain::closeRequested, this, &MainController::ExitProcedure,
            Qt::QueuedConnection);
}

void MainController::connectStartUp() {
    connect(&startUp_, &StartUpSequence::startWayChanged, this, &MainController::showStartWay);
    connect(&startUp_, &StartUpSequence::parameterSummaryChanged, this,
            &MainController::showParameterSummary);
    connect(&startUp_, &StartUpSequence::transferSwitched, &pendingQueue_,
            &PendingQueue::switchTransfer);
    // The poll waits for a tester line; the first one that opens starts it, at start-up or when
    // the test-information window reopens the lines.
    connect(&lines_, &SerialLines::testerLineReady, this, &MainController::startPoll);
}

void MainController::connectTestRun() {
    connect(&run_, &TestRun::resultLineChanged, this, &MainController::showLine);
    connect(&run_, &TestRun::resultLinesCleared, &window_, &frmMain::clearResultLines);
    connect(&run_, &TestRun::newProductStarted, &productNumbers_, &ProductNumberStore::advance);
    connect(&productNumbers_, &ProductNumberStore::numberGiven, &notes_,
            &InformationNotes::showProductNo);
    connect(&run_, &TestRun::testBegun, &notes_, &InformationNotes::testBegun);
    connect(&notes_, &InformationNotes::nextProductNoChanged, &window_,
            &frmMain::showNextProductNo);
    connect(&run_, &TestRun::testDateChanged, &notes_, &InformationNotes::showTestDate);
    connect(&run_, &TestRun::barcodeFocusWanted, &window_, &frmMain::focusBarcode);
    connect(&run_, &TestRun::barcodeSelectWanted, window_.txtNote10(), &QLineEdit::selectAll);
    connect(&run_, &TestRun::barcodeScanned, &notes_, &InformationNotes::showBarcode);
    // After the tick, as the query may show a message.
    connect(&run_, &TestRun::barcodeForQuery, &windows_, &StationWindows::takeBarcode,
            Qt::QueuedConnection);
    // Messages open a nested event loop; showing them after the tick keeps ticks from nesting.
    connect(&run_, &TestRun::lineFailed, this, &MainController::warn, Qt::QueuedConnection);
    connect(&run_, &TestRun::startRefused, this, &MainController::warn, Qt::QueuedConnection);
    connect(&run_, &TestRun::testerSilent, &lines_, &SerialLines::reopenTesterLine,
            Qt::QueuedConnection);
    connect(&productNumbers_, &ProductNumberStore::failed, this, &MainController::warn,
            Qt::QueuedConnection);
}

// Every finished test, and every catch-up after a stop, goes through these steps in this order:
// the outbox's copy is held before the record is written and settled after it, so that no stop
// leaves a stored record without its copy; the workbook and the queue follow the record file,
// which is the one that counts.
void MainController::composeEndOfTest() {
    pipeline_.setSteps(
        {&central_.holdStep(), &saving_, &central_.settleStep(), &exporter_, &pendingQueue_});
    connect(&pipeline_, &EndOfTestPipeline::stepFailed, this, &MainController::warn);
}

// The "E" event hands the test over as it stands now and returns to the poll; the next test may
// start right after. Outcomes of the worker arrive from the event loop, never inside a tick, and
// are told at once, so that none is left untold when the program ends.
void MainController::connectSaving() {
    connect(&run_, &TestRun::testEnded, this, &MainController::testEnded);
    connect(window_.cmdSave(), &QPushButton::clicked, this,
            [this] { saving_.manualSave(takeRecord(), QDate::currentDate()); });
    connect(window_.cmdSaveSet(), &QPushButton::clicked, &saving_, &RecordSaving::toggleAutosave);
    connect(&saving_, &RecordSaving::autosaveChanged, this, &MainController::showAutosave);
    connect(&exporter_, &WorkbookExporter::caughtUp, this,
            [this](const QString& text) { prompter_.notice(text, PromptIcon::Information); });
    connect(&saving_, &RecordSaving::focusBarcodeWanted, &window_, &frmMain::focusBarcode);
    connect(&saving_, &RecordSaving::busyPointer, this, &MainController::setBusyPointer);
    connect(&exporter_, &WorkbookExporter::busyChanged, this, &MainController::setBusyPointer);
    connect(&saving_, &RecordSaving::failed, this, &MainController::warn);
    connect(&exporter_, &WorkbookExporter::failed, this, &MainController::warn);
    connect(&endOfTest_, &OrderedJobRunner::jobFailed, this,
            [this](const QString& label, const QString& reason) {
                warn(QStringLiteral("%1 没有完成：%2").arg(label, reason));
            });
    // The row is appended all the same; the operator only needs to close the other program.
    connect(&exporter_, &WorkbookExporter::openElsewhere, this, &MainController::warn);
}

void MainController::connectCentral() {
    connect(&central_, &CentralLink::statusLine, window_.lblCentral(), &QLabel::setText);
    connect(&central_, &CentralLink::failed, this, &MainController::warn);
    // Only the operator's own "yes" on this station lets the server take a new key for it.
    connect(&central_, &CentralLink::stationKeyDiffers, this, [this](const QString& question) {
        if (prompter_.message(kInfoTitle, question, PromptIcon::Question, PromptButtons::YesNo) ==
            PromptAnswer::Yes) {
            central_.confirmStationKey();
        }
    });
}

void MainController::connectTransfer() {
    connect(window_.CmdSend(), &QPushButton::clicked, &pendingQueue_, &PendingQueue::CmdSend);
    connect(window_.CmdFTP(), &QPushButton::clicked, &windows_, &StationWindows::openFtpSettings);
    connect(&pendingQueue_, &PendingQueue::sendEnabledChanged, window_.CmdSend(),
            &QPushButton::setEnabled);
    connect(&pendingQueue_, &PendingQueue::transferShown, this, &MainController::showTransfer);
}

// One record of the finished test, taken once, goes to every output through the pipeline.
void MainController::testEnded() {
    saving_.testEnded(takeRecord());
}

TestRecord MainController::takeRecord() const {
    return notes_.record(board_.TestSlots);
}

void MainController::showAutosave(bool on) {
    window_.cmdSaveSet()->setText(on ? QStringLiteral("停  止") : QStringLiteral("自动保存"));
    window_.cmdSave()->setEnabled(!on);
}

void MainController::setBusyPointer(bool busy) {
    if (busy) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QGuiApplication::restoreOverrideCursor();
    }
}

void MainController::showLine(const ResultLine& line) {
    window_.setResultLine(line.Slot, line.Text, line.Colour);
}

void MainController::warn(const QString& text) {
    prompter_.notice(text, PromptIcon::Warning);
}

void MainController::showParameterSummary(const ParameterSummary& summary) {
    window_.lblparadis(0)->setText(summary.heading());
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        if (const std::optional<QString> line = summary.line(slot)) {
            window_.lblparadis(slot)->setText(*line);
        }
    }
}

// A USB scanner's code ends with Enter in the barcode box; while a lookup window is open it is
// looked up there and starts no test. A serial scanner's code comes through the run, which asks
// the same of the windows.
void MainController::barcodeEntered() {
    const bool usbScanner = app_.BarCode && app_.ScannersType == 1;
    if (usbScanner && windows_.lookupOpen()) {
        windows_.takeBarcode(notes_.lastBarcode());
        window_.txtNote10()->selectAll();
        return;
    }
    run_.usbScannerEnter();
}
