#include "shell/MainController.h"

#include "central/CentralRecordSource.h"
#include "central/CentralSettingsStore.h"
#include "central/frmCentral.h"
#include "common/AppError.h"
#include "common/ShippedFiles.h"
#include "platform/Prompter.h"
#include "platform/SecretBox.h"
#include "platform/WidgetStyle.h"
#include "query/RecordFileSource.h"
#include "settings/Defaults.h"
#include "shell/HelpDocument.h"
#include "shell/frmMain.h"
#include "tester/ParameterSummary.h"
#include "testinfo/frmSystem.h"
#include "transfer/CurlFtpClient.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTime>

namespace {

constexpr std::uint32_t kTransferOnColour = 0xFFC0C0;
constexpr std::uint32_t kTransferOffColour = 0xFFC0FF;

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

MainController::MainController(const QString& appDir, frmMain& window, Prompter& prompter,
                               std::shared_ptr<RecordStore> recordStore, const QString& keyFilePath)
    : window_(window), children_(window), prompter_(prompter), lines_(app_, databases_.softSet),
      run_(app_, board_, lines_.comTest(), lines_.comSNo()),
      productNumbers_(numbering_, databases_.softSet, endOfTest_,
                      appDir + QStringLiteral("sysset.mdb")),
      central_(appDir, Defaults::databasePassword()), keyFilePath_(keyFilePath),
      ftpClient_(std::make_unique<CurlFtpClient>()),
      exporter_(appDir + QStringLiteral("record.xlsx"), endOfTest_),
      saving_(app_, prompter_, pipeline_, endOfTest_, std::move(recordStore)),
      pendingQueue_(app_, endOfTest_, *ftpClient_, prompter_,
                    [this] { return ftpSettings().server(); }),
      startUp_(app_, databases_, notes_, lines_, board_.TestSlots, saving_, numbering_, run_,
               pendingQueue_, prompter_),
      exit_(app_, run_, saving_, productNumbers_, endOfTest_, prompter_) {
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
    showClock();
    timer1_.start();
}

MainController::~MainController() {
    delete frmparaset_;
    delete frmSystem_;
    delete frmCheck_;
    delete frmhelp_;
    delete frmParaCheck_;
    delete frmStatistics_;
    delete frmHistory_;
    delete frmCentral_;
    delete frmFTP_;
}

void MainController::startUp() {
    startUp_.run();
    showLineStates();
    buildParameterGroups();
    sealClearPasswords();
    startCentral();
}

// The package's default FTP password, and one written by hand into config.ini, are sealed at
// the first start rather than at the first use of a settings window; the installation's key is
// made then.
void MainController::sealClearPasswords() {
    const bool ftp =
        databases_.softSet && FtpSettingsStore::holdsClearPassword(*databases_.softSet);
    const bool central = CentralSettingsStore::holdsClearPassword(app_.configIniPath());
    try {
        if (ftp) {
            ftpSettings().sealClearPassword();
        }
        if (central) {
            CentralSettingsStore(secretBox(), app_.configIniPath()).sealClearPassword();
        }
    } catch (const AppError& error) {
        warn(error.description());
    }
}

// The installation's key is read only when sending is on, so a station without a central
// database never needs one.
void MainController::startCentral() {
    connect(&central_, &CentralLink::statusLine, window_.lblCentral(), &QLabel::setText,
            Qt::UniqueConnection);
    connect(&central_, &CentralLink::failed, this, &MainController::warn, Qt::UniqueConnection);
    if (!CentralSettingsStore::isEnabled(app_.configIniPath())) {
        return;
    }
    try {
        central_.start(CentralSettingsStore(secretBox(), app_.configIniPath()).load(), endOfTest_);
    } catch (const AppError& error) {
        warn(error.description());
    }
}

void MainController::openCentralSettings() {
    if (ChildWindows::raise(frmCentral_)) {
        return;
    }
    frmCentral_ = new frmCentral(app_.configIniPath(), keyFilePath_, prompter_);
    frmCentral_->setAttribute(Qt::WA_DeleteOnClose);
    connect(frmCentral_, &frmCentral::stored, this,
            [this](const CentralSettings& settings) { central_.start(settings, endOfTest_); });
    children_.showCentred(frmCentral_);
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
    connect(&lines_, &SerialLines::testerLineChanged, this, &MainController::testerLineChanged);
    connect(&lines_, &SerialLines::scannerLineChanged, this, &MainController::scannerLineChanged);
}

void MainController::showLineStates() {
    const LineState tester = lines_.testerState();
    const LineState scanner = lines_.scannerState();
    window_.showLineState(window_.lblTesterLine(),
                          lineStateText(QStringLiteral("测试仪"), lines_.comTest(), tester),
                          tester != LineState::Open);
    central_.setLineState(lineStateText(QStringLiteral("测试仪"), lines_.comTest(), tester));
    window_.showLineState(window_.lblScannerLine(),
                          scanner == LineState::Closed
                              ? QString()
                              : lineStateText(QStringLiteral("扫描器"), lines_.comSNo(), scanner),
                          scanner == LineState::Lost);
}

// The run hears of every change of the tester line: frames sent while it was closed or gone
// are missing from the test under way.
void MainController::testerLineChanged(LineState state) {
    showLineStates();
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
    tellLineLoss(testerLossShown_, text);
}

void MainController::scannerLineChanged(LineState state) {
    showLineStates();
    if (state == LineState::Lost) {
        tellLineLoss(scannerLossShown_,
                     QStringLiteral("与条形码扫描器的串口连接（Com%1）断开了。线路恢复后程序会自动"
                                    "重新连接。")
                         .arg(lines_.comSNo().CommPort()));
    }
}

// Told after the watch that noticed the loss, so that the watch goes on while the message is
// open; a loss of the same line meanwhile (a loose plug) shows on the line's label only.
void MainController::tellLineLoss(bool& shown, const QString& text) {
    if (shown) {
        return;
    }
    shown = true;
    QMetaObject::invokeMethod(
        this,
        [this, &shown, text] {
            warn(text);
            shown = false;
        },
        Qt::QueuedConnection);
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
    connect(window_.cmdparaset(), &QPushButton::clicked, this,
            &MainController::openParameterWindow);
    connect(window_.cmdsystem(), &QPushButton::clicked, this, &MainController::openTestInformation);
    connect(window_.CmdCheck(), &QPushButton::clicked, this, &MainController::openSelfCheck);
    connect(window_.cmdHelp(), &QPushButton::clicked, this, &MainController::openHelp);
    connect(window_.cmdDataBase(), &QPushButton::clicked, this, &MainController::openQueryWindow);
    connect(window_.cmdStatistics(), &QPushButton::clicked, this,
            [this] { openStatisticsWindow(saving_.SavePath()); });
    // Taken as each copy is drawn: the clock note is the time of printing.
    connect(window_.cmdPrint(), &QPushButton::clicked, this,
            [this] { printing_.printCurrentTest([this] { return takeRecord(); }); });
    connect(window_.cmdCentral(), &QPushButton::clicked, this,
            &MainController::openCentralSettings);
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
    connect(&run_, &TestRun::barcodeForQuery, this, &MainController::handBarcodeToQuery,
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

void MainController::connectTransfer() {
    connect(window_.CmdSend(), &QPushButton::clicked, &pendingQueue_, &PendingQueue::CmdSend);
    connect(window_.CmdFTP(), &QPushButton::clicked, this, &MainController::openFtpSettings);
    connect(&pendingQueue_, &PendingQueue::sendEnabledChanged, window_.CmdSend(),
            &QPushButton::setEnabled);
    connect(&pendingQueue_, &PendingQueue::transferShown, this, &MainController::showTransfer);
}

// The installation's key is read, or made, at its first use.
SecretBox& MainController::secretBox() {
    if (!secretBox_) {
        secretBox_.emplace(keyFilePath_);
    }
    return *secretBox_;
}

// The settings row must be open.
FtpSettingsStore& MainController::ftpSettings() {
    if (!databases_.softSet) {
        throw AppError(ErrorNumber::FileNotFound,
                       QStringLiteral("设置数据库没有打开，不能使用 FTP 设定！"));
    }
    if (!ftpSettings_) {
        ftpSettings_.emplace(*databases_.softSet, secretBox(), app_.configIniPath());
        ftpEditor_.emplace(*ftpSettings_, app_);
    }
    return *ftpSettings_;
}

// Not modal, and the main window stays usable; a second press brings the open window forward.
void MainController::openFtpSettings() {
    if (ChildWindows::raise(frmFTP_)) {
        return;
    }
    try {
        ftpSettings();
        frmFTP_ = new frmFTP(*ftpEditor_, prompter_);
    } catch (const AppError& error) {
        warn(error.description());
        return;
    }
    frmFTP_->setAttribute(Qt::WA_DeleteOnClose);
    connect(frmFTP_, &frmFTP::confirmed, this, &MainController::ftpConfirmed);
    frmFTP_->show();
}

void MainController::ftpConfirmed(const FtpConfirmation& confirmation) {
    pendingQueue_.switchTransfer(confirmation.transferOn);
    if (confirmation.transferOn) {
        pendingQueue_.testConnection(ConnectionCheck::Settings, confirmation.server);
    }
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

// Not modal: the window disables the main window instead, which comes back when it closes.
void MainController::openParameterWindow() {
    if (!paraGroups_) {
        warn(QStringLiteral("参数组表没有打开，不能设定测试参数！"));
        return;
    }
    frmparaset_ = new frmparaset(*paraGroups_, prompter_);
    frmparaset_->setAttribute(Qt::WA_DeleteOnClose);
    connect(frmparaset_, &frmparaset::closed, this, &MainController::parameterWindowClosed,
            Qt::QueuedConnection);
    children_.showDisablingMain(frmparaset_);
    try {
        lines_.comTest().Output(QStringLiteral("#U"));
    } catch (const AppError& error) {
        warn(error.description());
    }
}

void MainController::parameterWindowClosed() {
    frmparaset_ = nullptr;
    childWindowClosed();
}

// Not modal, and the main window stays usable: a test may run while records are looked up. A
// second click only brings the open window to the front.
void MainController::openQueryWindow() {
    if (ChildWindows::raise(frmParaCheck_)) {
        return;
    }
    frmParaCheck_ = new frmParaCheck(
        std::make_unique<RecordFileSource>(Defaults::databasePassword()), app_, prompter_);
    if (central_.settings().enabled) {
        frmParaCheck_->addCentralSource(std::make_unique<CentralRecordSource>(central_.settings()));
    }
    frmParaCheck_->setAttribute(Qt::WA_DeleteOnClose);
    connect(frmParaCheck_, &frmParaCheck::statisticsRequested, this,
            &MainController::openStatisticsWindow);
    connect(frmParaCheck_, &frmParaCheck::historyRequested, this,
            &MainController::openHistoryWindow);
    connect(frmParaCheck_, &frmParaCheck::printCurrentRequested, this,
            [this](const std::optional<TestRecord>& record) { printing_.printRecord(record); });
    connect(frmParaCheck_, &frmParaCheck::printAllRequested, this,
            [this](const std::shared_ptr<FoundRecords>& found) { printing_.printRecords(found); });
    frmParaCheck_->show();
}

// One statistics window; asked for again, it comes to the front over the file asked for.
void MainController::openStatisticsWindow(const QString& path) {
    if (!frmStatistics_) {
        frmStatistics_ = new frmStatistics(Defaults::databasePassword(), prompter_);
    }
    if (!path.isEmpty()) {
        frmStatistics_->setPath(path);
    }
    children_.showCentred(frmStatistics_);
}

// The history searches the folder the record file dialogs start in, and the query's open file.
void MainController::openHistoryWindow(const QString& barcode, const QString& productNo,
                                       const QString& path) {
    if (!frmHistory_) {
        frmHistory_ = new frmHistory(Defaults::databasePassword(),
                                     QDir::homePath() + QStringLiteral("/测试纪录"));
        connect(frmHistory_, &frmHistory::closing, this,
                [this] { app_.HistoryWindowOpen = false; });
        app_.HistoryWindowOpen = true;
    }
    frmHistory_->setOpenFile(path);
    children_.showCentred(frmHistory_);
    frmHistory_->showProduct(barcode, productNo);
}

void MainController::handBarcodeToQuery(const QString& code) {
    if (frmHistory_ && app_.HistoryWindowOpen) {
        frmHistory_->takeBarcode(code);
        return;
    }
    if (frmParaCheck_ && app_.QueryWindowOpen) {
        frmParaCheck_->takeBarcode(code);
    }
}

// A USB scanner's code ends with Enter in the barcode box; while the query window is open it is
// looked up there and starts no test.
void MainController::barcodeEntered() {
    const bool usbScanner = app_.BarCode && app_.ScannersType == 1;
    if (usbScanner && (app_.QueryWindowOpen || app_.HistoryWindowOpen)) {
        handBarcodeToQuery(notes_.lastBarcode());
        window_.txtNote10()->selectAll();
        return;
    }
    run_.usbScannerEnter();
}

// Not modal: the window disables the main window instead, which comes back when it closes.
void MainController::openTestInformation() {
    if (!databases_.softSet) {
        warn(QStringLiteral("设置数据库没有打开，不能设定测试信息！"));
        return;
    }
    if (run_.underway()) {
        warn(QStringLiteral("测试还没有结束。测试信息设定窗口打开期间收不到测试仪的结果，这次测试"
                            "不会保存，请在设定完成后重新测试。"));
    }
    frmSystem_ = new frmSystem(*databases_.softSet, app_, numbering_, lines_, prompter_);
    frmSystem_->setAttribute(Qt::WA_DeleteOnClose);
    connect(frmSystem_, &frmSystem::startWayChanged, this, &MainController::showStartWay);
    // A confirmed number is the next product's: the next test takes it, however the last ended.
    connect(frmSystem_, &frmSystem::informationStored, &notes_, [this] {
        notes_.showStored(*databases_.softSet);
        run_.setNewProductPending(true);
    });
    connect(frmSystem_, &frmSystem::closing, this, &MainController::childWindowClosed);
    children_.showDisablingMain(frmSystem_);
}

// Not modal: the window disables the main window instead, which comes back when it closes.
void MainController::openSelfCheck() {
    frmCheck_ = new frmCheck([this](const QString& command) { sendToTester(command); },
                             [this](int line) { return window_.lblResult(line)->text(); });
    frmCheck_->setAttribute(Qt::WA_DeleteOnClose);
    connect(frmCheck_, &frmCheck::closed, this, &MainController::selfCheckClosed);
    children_.showDisablingMain(frmCheck_);
    run_.selfCheckOpened();
    sendToTester(QStringLiteral("#A"));
}

void MainController::selfCheckClosed() {
    run_.selfCheckClosed();
    childWindowClosed();
}

// A child window that disabled the main window gives it back active, the barcode box ready for
// the next scan.
void MainController::childWindowClosed() {
    window_.setEnabled(true);
    window_.activateWindow();
    window_.focusBarcode();
}

// A second press brings the open window to the front.
void MainController::openHelp() {
    if (!frmhelp_) {
        frmhelp_ = new frmhelp(HelpDocument::guidePath(
            app_.AppDir, ShippedFiles::folderFor(QCoreApplication::applicationDirPath())));
        frmhelp_->setAttribute(Qt::WA_DeleteOnClose);
    }
    ChildWindows::raise(frmhelp_);
}

// A failed command is told after the handler that sent it, so no message opens inside a close.
void MainController::sendToTester(const QString& command) {
    try {
        lines_.comTest().Output(command);
    } catch (const AppError& error) {
        QMetaObject::invokeMethod(
            this, [this, text = error.description()] { warn(text); }, Qt::QueuedConnection);
    }
}
