#include "shell/MainController.h"

#include "common/AppError.h"
#include "platform/Prompter.h"
#include "platform/WidgetStyle.h"
#include "query/RecordFileSource.h"
#include "settings/CIniFile.h"
#include "settings/Defaults.h"
#include "settings/PortMap.h"
#include "shell/ExitWait.h"
#include "shell/StartUpSteps.h"
#include "shell/frmMain.h"
#include "tester/ParameterSummary.h"
#include "testinfo/frmSystem.h"

#include <QDate>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTime>

namespace {

constexpr std::uint32_t kTransferOnColour = 0xFFC0C0;
constexpr std::uint32_t kTransferOffColour = 0xFFC0FF;
const QString kSystemSection = QStringLiteral("system");

} // namespace

MainController::MainController(const QString& appDir, frmMain& window, Prompter& prompter,
                               std::shared_ptr<RecordStore> recordStore)
    : window_(window), prompter_(prompter),
      comTest_(PortMap(appDir + QStringLiteral("config.ini")).resolver()),
      comSNo_(PortMap(appDir + QStringLiteral("config.ini")).resolver()),
      run_(app_, board_, comTest_, comSNo_),
      exporter_(appDir + QStringLiteral("record.xlsx"), endOfTest_),
      saving_(app_, prompter_, exporter_, endOfTest_, std::move(recordStore)) {
    app_.AppDir = appDir;
    tmrComTest_.setInterval(kPollIntervalMs);
    tmrComTest_.setTimerType(Qt::PreciseTimer);
    connect(&tmrComTest_, &QTimer::timeout, &run_, &TestRun::tick);
    timer1_.setInterval(1000);
    connect(&timer1_, &QTimer::timeout, this, &MainController::showClock);
    showClock();
    timer1_.start();
    connectWindow();
    connectTestRun();
    connectSaving();
}

MainController::~MainController() {
    delete frmparaset_;
    delete frmSystem_;
    delete frmCheck_;
    delete frmhelp_;
    delete frmParaCheck_;
}

// The settings database feeds the lines, the numbering and the transfer buttons, so they wait for
// it; every other step runs whatever failed before it, and all failures are told together.
void MainController::startUp() {
    StartUpSteps steps;
    window_.lblNote(8)->setText(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    steps.run([this] { openPendingQueue(); });
    const bool settingsRead = steps.run([this] { readSettings(); });
    if (!settingsRead) {
        // A row that could not be read whole is not used at all.
        softSet_.reset();
    } else {
        steps.run([this] { openParameterGroups(); });
        // Only a tester line keeps the poll waiting; reopening it later starts the poll.
        if (steps.run([this] { openTesterPort(); })) {
            tmrComTest_.start();
        }
        steps.run([this] { openScannerAtStartUp(); });
    }
    // Autosave needs only config.ini and its own file; left off, the exit would store it off.
    steps.run([this] { saving_.loadsave(); });
    if (settingsRead) {
        steps.run([this] {
            numbering_.startUpSetUp(app_.configIniPath(),
                                    softSet_->text(QLatin1String(SoftSetField::ProductNo)));
        });
        steps.run([this] { readTransferSettings(); });
    }
    showTransferButtons();
    run_.setNewProductPending(true);
    steps.report(prompter_);
}

void MainController::openPendingQueue() {
    pendingDb_.open(app_.AppDir + QStringLiteral("sendtmp.mdb"), Defaults::databasePassword());
    pending_.emplace(pendingDb_, QStringLiteral("record"));
}

void MainController::readSettings() {
    settingsDb_.open(app_.AppDir + QStringLiteral("sysset.mdb"), Defaults::databasePassword());
    softSet_.emplace(settingsDb_);
    window_.cmdGo()->setEnabled(softSet_->number(QLatin1String(SoftSetField::STARTway)) != 2);
    app_.GroupNow = softSet_->number(QLatin1String(SoftSetField::GroupNow));
    showStoredInformation();
    app_.STARTway = softSet_->number(QLatin1String(SoftSetField::STARTway));
    app_.BarCode = softSet_->yesNo(QLatin1String(SoftSetField::BarCode));
}

void MainController::openParameterGroups() {
    paraSet_.emplace(settingsDb_);
    paraGroups_.emplace(
        app_, *softSet_, *paraSet_, board_.TestSlots,
        [this](const QByteArray& bytes) { comTest_.Output(bytes); },
        [this](const ParameterSummary& summary) { showParameterSummary(summary); });
    showParameterSummary(ParameterSummary(paraSet_->row(app_.GroupNow)));
}

void MainController::showStoredInformation() {
    const std::pair<int, const char*> fields[] = {
        {1, SoftSetField::Corporation}, {2, SoftSetField::CorporationNo},
        {3, SoftSetField::ProductName}, {4, SoftSetField::ProductNo},
        {5, SoftSetField::ProductType}, {6, SoftSetField::LineNo},
        {7, SoftSetField::TestName},    {11, SoftSetField::OrderNo},
        {12, SoftSetField::CheckNo},    {13, SoftSetField::BlockNo},
    };
    for (const auto& [index, field] : fields) {
        window_.lblNote(index)->setText(softSet_->text(QLatin1String(field)));
    }
}

void MainController::openTesterPort() {
    comTest_.InputMode(SerialInputMode::Binary);
    comTest_.InputLen(0);
    comTest_.RThreshold(0);
    comTest_.CommPort(PortMap::portNumber(softSet_->text(QLatin1String(SoftSetField::Testport))));
    comTest_.Settings(softSet_->text(QLatin1String(SoftSetField::TestBaudrate)) +
                      QStringLiteral(",n,8,1"));
    comTest_.PortOpen(true);
}

void MainController::setUpScannerPort() {
    comSNo_.InputMode(SerialInputMode::Text);
    comSNo_.InputLen(0);
    comSNo_.RThreshold(0);
    comSNo_.CommPort(PortMap::portNumber(softSet_->text(QLatin1String(SoftSetField::BarCom))));
    comSNo_.Settings(QStringLiteral("9600,n,8,1"));
}

void MainController::readScannersType() {
    CIniFile ini;
    ini.SpecifyIni(app_.configIniPath());
    app_.ScannersType = ini.ReadInt(kSystemSection, QStringLiteral("ScannersType"));
}

void MainController::openScannerAtStartUp() {
    readScannersType();
    if (serialScannerWanted()) {
        openScannerLine(app_.ScannersType);
    }
}

bool MainController::serialScannerWanted() const {
    return softSet_ && app_.BarCode && app_.ScannersType == 0;
}

// The line is set up from the stored port at every open. One that will not open is told once
// for its settings; a repeat of the same failure passes silently.
void MainController::openScannerLine(int scannersType) {
    int port = 0;
    try {
        port = PortMap::portNumber(softSet_->text(QLatin1String(SoftSetField::BarCom)));
        setUpScannerPort();
        comSNo_.PortOpen(true);
        scannerFailure_.clear();
    } catch (const AppError&) {
        if (scannerFailure_.shouldTell({app_.BarCode, scannersType, port})) {
            throw;
        }
    }
}

void MainController::readTransferSettings() {
    app_.FTPen = softSet_->yesNo(QLatin1String(SoftSetField::FTPen));
    app_.AutoSend = softSet_->yesNo(QLatin1String(SoftSetField::AutoSend));
}

// Without remote transfer nothing can be sent by hand; the FTP button shows that it is off.
void MainController::showTransferButtons() {
    window_.CmdSend()->setEnabled(app_.FTPen);
    WidgetStyle::setBackground(window_.CmdFTP(),
                               app_.FTPen ? kTransferOnColour : kTransferOffColour);
}

void MainController::activate() {
    readScannersType();
    try {
        if (!serialScannerWanted()) {
            comSNo_.PortOpen(false);
            scannerFailure_.clear();
        } else if (!comSNo_.PortOpen()) {
            openScannerLine(app_.ScannersType);
        }
    } catch (const AppError& error) {
        warn(error.description());
        return;
    }
    window_.focusBarcode();
}

void MainController::showClock() {
    window_.lblNote(9)->setText(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")));
}

void MainController::ExitProcedure() {
    if (run_.Testing()) {
        prompter_.message(kInfoTitle, QStringLiteral("系统正在测试，请停止后退出！"),
                          PromptIcon::Information, PromptButtons::Ok);
        return;
    }
    if (prompter_.message(kInfoTitle, QStringLiteral("确定要退出测试系统吗？"), PromptIcon::Warning,
                          PromptButtons::OkCancel) != PromptAnswer::Ok) {
        return;
    }
    // Work still queued may yet change what is stored below (a toggle waiting for its file).
    ExitWait(endOfTest_, prompter_).run();
    if (const std::optional<QString> failure = storeNextProductNumber()) {
        warn(*failure);
    }
    writeExitSettings();
    tmrComTest_.stop();
    timer1_.stop();
    emit exitApproved();
}

// Only while numbering is on; otherwise the stored number stays as last confirmed. Gives the
// text for the operator when the number could not be stored.
std::optional<QString> MainController::storeNextProductNumber() {
    const std::optional<QString> next = numbering_.numberToStore();
    if (!next || !softSet_) {
        return std::nullopt;
    }
    try {
        softSet_->assign(QLatin1String(SoftSetField::ProductNo), *next);
        softSet_->store();
    } catch (const AppError& error) {
        return QStringLiteral("下一个产品编号 %1 没有保存：%2").arg(*next, error.description());
    }
    return std::nullopt;
}

// Autosave is stored as the record saving has it, whatever the buttons show at this moment (a
// child window may have disabled the whole main window). The path goes first: autosave is stored
// on only with the path it writes to, never with an older one.
void MainController::writeExitSettings() {
    CIniFile ini;
    ini.SpecifyIni(app_.configIniPath());
    QStringList notStored;
    bool autosaveOn = saving_.autosaveOn();
    if (autosaveOn &&
        !ini.WriteString(kSystemSection, QStringLiteral("savepath"), saving_.SavePath())) {
        notStored.append(QStringLiteral("savepath"));
        autosaveOn = false;
    }
    if (!ini.WriteString(kSystemSection, QStringLiteral("autosave"),
                         autosaveOn ? QStringLiteral("1") : QStringLiteral("0"))) {
        notStored.append(QStringLiteral("autosave"));
    }
    if (!notStored.isEmpty()) {
        warn(QStringLiteral("config.ini 的 %1 没有保存：%2")
                 .arg(notStored.join(QStringLiteral("、")), ini.ErrorMsg));
    }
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
    connect(&window_, &frmMain::closeRequested, this, &MainController::ExitProcedure,
            Qt::QueuedConnection);
}

void MainController::connectTestRun() {
    connect(&run_, &TestRun::resultLineChanged, this, &MainController::showLine);
    connect(&run_, &TestRun::resultLinesCleared, &window_, &frmMain::clearResultLines);
    connect(&run_, &TestRun::newProductStarted, this, &MainController::advanceProductNumber);
    connect(&run_, &TestRun::testDateChanged, this, [this](const QDate& date) {
        window_.lblNote(8)->setText(date.toString(QStringLiteral("yyyy-MM-dd")));
    });
    connect(&run_, &TestRun::barcodeFocusWanted, &window_, &frmMain::focusBarcode);
    connect(&run_, &TestRun::barcodeSelectWanted, window_.txtNote10(), &QLineEdit::selectAll);
    connect(&run_, &TestRun::barcodeScanned, window_.txtNote10(), &QLineEdit::setText);
    // After the tick, as the query may show a message.
    connect(&run_, &TestRun::barcodeForQuery, this, &MainController::handBarcodeToQuery,
            Qt::QueuedConnection);
    // Messages open a nested event loop; showing them after the tick keeps ticks from nesting.
    connect(&run_, &TestRun::lineFailed, this, &MainController::warn, Qt::QueuedConnection);
}

// The "E" event hands the test over as it stands now and returns to the poll; the next test may
// start right after. Outcomes of the worker arrive from the event loop, never inside a tick, and
// are told at once, so that none is left untold when the program ends.
void MainController::connectSaving() {
    connect(&run_, &TestRun::testEnded, this, [this] { saving_.testEnded(takeSnapshot()); });
    connect(window_.cmdSave(), &QPushButton::clicked, this,
            [this] { saving_.manualSave(takeSnapshot(), QDate::currentDate()); });
    connect(window_.cmdSaveSet(), &QPushButton::clicked, &saving_, &RecordSaving::toggleAutosave);
    connect(&saving_, &RecordSaving::autosaveChanged, this, &MainController::showAutosave);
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

TestSnapshot MainController::takeSnapshot() const {
    TestSnapshot test;
    for (int i = 1; i < frmMain::kNoteFields; ++i) {
        test.notes.at(static_cast<size_t>(i)) =
            i == 10 ? window_.txtNote10()->text() : window_.lblNote(i)->text();
    }
    test.TestSlots = board_.TestSlots;
    return test;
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

// The summary panel and the set values of every TestSlot describe the same group.
void MainController::showParameterSummary(const ParameterSummary& summary) {
    window_.lblparadis(0)->setText(summary.heading());
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        if (const std::optional<QString> line = summary.line(slot)) {
            window_.lblparadis(slot)->setText(*line);
        }
    }
    summary.fillTestSlots(board_.TestSlots);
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
    frmparaset_->show();
    try {
        comTest_.Output(QStringLiteral("#U"));
    } catch (const AppError& error) {
        warn(error.description());
    }
    window_.setEnabled(false);
}

void MainController::parameterWindowClosed() {
    frmparaset_ = nullptr;
    window_.setEnabled(true);
    window_.activateWindow();
    window_.focusBarcode();
}

// Not modal, and the main window stays usable: a test may run while records are looked up. A
// second click only brings the open window to the front.
void MainController::openQueryWindow() {
    if (frmParaCheck_) {
        frmParaCheck_->raise();
        frmParaCheck_->activateWindow();
        return;
    }
    frmParaCheck_ = new frmParaCheck(
        std::make_unique<RecordFileSource>(Defaults::databasePassword()), app_, prompter_);
    frmParaCheck_->setAttribute(Qt::WA_DeleteOnClose);
    frmParaCheck_->show();
}

void MainController::handBarcodeToQuery(const QString& code) {
    if (frmParaCheck_ && app_.QueryWindowOpen) {
        frmParaCheck_->takeBarcode(code);
    }
}

// A USB scanner's code ends with Enter in the barcode box; while the query window is open it is
// looked up there and starts no test.
void MainController::barcodeEntered() {
    const bool usbScanner = app_.BarCode && app_.ScannersType == 1;
    if (usbScanner && app_.QueryWindowOpen) {
        handBarcodeToQuery(window_.txtNote10()->text());
        window_.txtNote10()->selectAll();
        return;
    }
    run_.usbScannerEnter();
}

// The next number is stored as soon as it is the next one, so that neither a crash nor a power
// cut nor the test-information window hands out a number twice. This runs inside the poll tick:
// a failed store is told after it.
void MainController::advanceProductNumber() {
    const std::optional<QString> number = numbering_.advance();
    if (!number) {
        return;
    }
    window_.lblNote(4)->setText(*number);
    if (const std::optional<QString> failure = storeNextProductNumber()) {
        QMetaObject::invokeMethod(
            this, [this, text = *failure] { warn(text); }, Qt::QueuedConnection);
    }
}

// Not modal: the window disables the main window instead, which comes back when it closes.
void MainController::openTestInformation() {
    if (!softSet_) {
        warn(QStringLiteral("设置数据库没有打开，不能设定测试信息！"));
        return;
    }
    frmSystem_ = new frmSystem(*softSet_, app_, numbering_, *this, prompter_);
    frmSystem_->setAttribute(Qt::WA_DeleteOnClose);
    connect(frmSystem_, &frmSystem::startWayChanged, this,
            [this](int way) { window_.cmdGo()->setEnabled(way != 2); });
    connect(frmSystem_, &frmSystem::informationStored, this,
            &MainController::showStoredInformation);
    connect(frmSystem_, &frmSystem::closing, &window_, [this] { window_.setEnabled(true); });
    frmSystem_->show();
    window_.setEnabled(false);
}

void MainController::closePorts() {
    comTest_.PortOpen(false);
    comSNo_.PortOpen(false);
}

SerialPort& MainController::probePort() {
    return comTest_;
}

QStringList MainController::reopenPorts(int scannersType) {
    QStringList failures;
    try {
        if (!comTest_.PortOpen()) {
            openTesterPort();
        }
        // The poll waits for a tester line; the first one that opens starts it.
        if (!tmrComTest_.isActive()) {
            tmrComTest_.start();
        }
    } catch (const AppError& error) {
        failures.append(error.description());
    }
    try {
        if (scannersType == 0 && softSet_->yesNo(QLatin1String(SoftSetField::BarCode)) &&
            !comSNo_.PortOpen()) {
            openScannerLine(scannersType);
        }
    } catch (const AppError& error) {
        failures.append(error.description());
    }
    return failures;
}

// Not modal: the window disables the main window instead, which comes back when it closes.
void MainController::openSelfCheck() {
    frmCheck_ = new frmCheck([this](const QString& command) { sendToTester(command); },
                             [this](int line) { return window_.lblResult(line)->text(); });
    frmCheck_->setAttribute(Qt::WA_DeleteOnClose);
    connect(frmCheck_, &frmCheck::closed, this, &MainController::selfCheckClosed);
    frmCheck_->show();
    sendToTester(QStringLiteral("#A"));
    window_.setEnabled(false);
}

void MainController::selfCheckClosed() {
    window_.setEnabled(true);
    window_.activateWindow();
}

// A second press brings the open window to the front.
void MainController::openHelp() {
    if (!frmhelp_) {
        frmhelp_ = new frmhelp(app_.AppDir + QStringLiteral("help.rtf"));
        frmhelp_->setAttribute(Qt::WA_DeleteOnClose);
    }
    frmhelp_->show();
    frmhelp_->raise();
    frmhelp_->activateWindow();
}

// A failed command is told after the handler that sent it, so no message opens inside a close.
void MainController::sendToTester(const QString& command) {
    try {
        comTest_.Output(command);
    } catch (const AppError& error) {
        QMetaObject::invokeMethod(
            this, [this, text = error.description()] { warn(text); }, Qt::QueuedConnection);
    }
}
