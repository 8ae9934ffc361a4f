#include "shell/StationWindows.h"

#include "central/CentralLink.h"
#include "central/CentralRecordSource.h"
#include "central/frmCentral.h"
#include "common/AppError.h"
#include "common/AppState.h"
#include "common/ShippedFiles.h"
#include "params/ParameterGroups.h"
#include "params/frmparaset.h"
#include "platform/Prompter.h"
#include "printing/ReportPrinting.h"
#include "query/RecordFileSource.h"
#include "query/frmParaCheck.h"
#include "settings/Defaults.h"
#include "shell/HelpDocument.h"
#include "shell/InformationNotes.h"
#include "shell/RunDatabases.h"
#include "shell/SerialLines.h"
#include "shell/StationSecrets.h"
#include "shell/frmMain.h"
#include "shell/frmhelp.h"
#include "statistics/frmHistory.h"
#include "statistics/frmStatistics.h"
#include "tester/TestRun.h"
#include "tester/frmCheck.h"
#include "testinfo/frmSystem.h"
#include "transfer/PendingQueue.h"
#include "transfer/frmFTP.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>

StationWindows::StationWindows(Parts parts, QObject* parent)
    : QObject(parent), parts_(parts), children_(parts.main) {}

StationWindows::~StationWindows() {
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

frmparaset* StationWindows::parameterWindow() const {
    return frmparaset_.data();
}
frmCheck* StationWindows::selfCheckWindow() const {
    return frmCheck_.data();
}
frmhelp* StationWindows::helpWindow() const {
    return frmhelp_.data();
}
frmParaCheck* StationWindows::queryWindow() const {
    return frmParaCheck_.data();
}
frmStatistics* StationWindows::statisticsWindow() const {
    return frmStatistics_.data();
}
frmHistory* StationWindows::historyWindow() const {
    return frmHistory_.data();
}
frmFTP* StationWindows::ftpWindow() const {
    return frmFTP_.data();
}

void StationWindows::warn(const QString& text) {
    parts_.prompter.notice(text, PromptIcon::Warning);
}

// Not modal: the window disables the main window instead, which comes back when it closes.
void StationWindows::openParameterWindow() {
    if (!parts_.parameterGroups) {
        warn(QStringLiteral("参数组表没有打开，不能设定测试参数！"));
        return;
    }
    frmparaset_ = new frmparaset(*parts_.parameterGroups, parts_.prompter);
    frmparaset_->setAttribute(Qt::WA_DeleteOnClose);
    connect(frmparaset_, &frmparaset::closed, this, &StationWindows::parameterWindowClosed,
            Qt::QueuedConnection);
    children_.showDisablingMain(frmparaset_);
    try {
        parts_.lines.comTest().Output(QStringLiteral("#U"));
    } catch (const AppError& error) {
        warn(error.description());
    }
}

void StationWindows::parameterWindowClosed() {
    frmparaset_ = nullptr;
    mainWindowBack();
}

// Not modal: the window disables the main window instead, which comes back when it closes.
void StationWindows::openTestInformation() {
    if (!parts_.databases.softSet) {
        warn(QStringLiteral("设置数据库没有打开，不能设定测试信息！"));
        return;
    }
    if (parts_.run.underway()) {
        warn(QStringLiteral("测试还没有结束。测试信息设定窗口打开期间收不到测试仪的结果，这次测试"
                            "不会保存，请在设定完成后重新测试。"));
    }
    frmSystem_ = new frmSystem(*parts_.databases.softSet, parts_.app, parts_.numbering,
                               parts_.lines, parts_.prompter);
    frmSystem_->setAttribute(Qt::WA_DeleteOnClose);
    connect(frmSystem_, &frmSystem::startWayChanged, this, &StationWindows::startWayChanged);
    // A confirmed number is the next product's: the next test takes it, however the last ended.
    connect(frmSystem_, &frmSystem::informationStored, this, [this] {
        parts_.notes.showStored(*parts_.databases.softSet);
        parts_.run.setNewProductPending(true);
    });
    connect(frmSystem_, &frmSystem::closing, this, &StationWindows::mainWindowBack);
    children_.showDisablingMain(frmSystem_);
}

// Not modal: the window disables the main window instead, which comes back when it closes.
void StationWindows::openSelfCheck() {
    frmCheck_ = new frmCheck([this](const QString& command) { sendToTester(command); },
                             [this](int line) { return parts_.main.lblResult(line)->text(); });
    frmCheck_->setAttribute(Qt::WA_DeleteOnClose);
    connect(frmCheck_, &frmCheck::closed, this, &StationWindows::selfCheckClosed);
    children_.showDisablingMain(frmCheck_);
    parts_.run.selfCheckOpened();
    sendToTester(QStringLiteral("#A"));
}

void StationWindows::selfCheckClosed() {
    parts_.run.selfCheckClosed();
    mainWindowBack();
}

// A child window that disabled the main window gives it back active, the barcode box ready for
// the next scan.
void StationWindows::mainWindowBack() {
    parts_.main.setEnabled(true);
    parts_.main.activateWindow();
    parts_.main.focusBarcode();
}

// A failed command is told after the handler that sent it, so no message opens inside a close.
void StationWindows::sendToTester(const QString& command) {
    try {
        parts_.lines.comTest().Output(command);
    } catch (const AppError& error) {
        QMetaObject::invokeMethod(
            this, [this, text = error.description()] { warn(text); }, Qt::QueuedConnection);
    }
}

// A second press brings the open window to the front.
void StationWindows::openHelp() {
    if (!frmhelp_) {
        frmhelp_ = new frmhelp(HelpDocument::guidePath(
            parts_.app.AppDir, ShippedFiles::folderFor(QCoreApplication::applicationDirPath())));
        frmhelp_->setAttribute(Qt::WA_DeleteOnClose);
    }
    ChildWindows::raise(frmhelp_);
}

// Not modal, and the main window stays usable: a test may run while records are looked up.
void StationWindows::openQueryWindow() {
    if (ChildWindows::raise(frmParaCheck_)) {
        return;
    }
    frmParaCheck_ =
        new frmParaCheck(std::make_unique<RecordFileSource>(Defaults::databasePassword()),
                         parts_.app, parts_.prompter);
    if (parts_.central.settings().enabled) {
        frmParaCheck_->addCentralSource(
            std::make_unique<CentralRecordSource>(parts_.central.settings()));
    }
    frmParaCheck_->setAttribute(Qt::WA_DeleteOnClose);
    connect(frmParaCheck_, &frmParaCheck::statisticsRequested, this,
            &StationWindows::openStatisticsWindow);
    connect(frmParaCheck_, &frmParaCheck::historyRequested, this,
            &StationWindows::openHistoryWindow);
    connect(
        frmParaCheck_, &frmParaCheck::printCurrentRequested, this,
        [this](const std::optional<TestRecord>& record) { parts_.printing.printRecord(record); });
    connect(frmParaCheck_, &frmParaCheck::printAllRequested, this,
            [this](const std::shared_ptr<FoundRecords>& found) {
                parts_.printing.printRecords(found);
            });
    frmParaCheck_->show();
}

// One statistics window; asked for again, it comes to the front over the file asked for.
void StationWindows::openStatisticsWindow(const QString& path) {
    if (!frmStatistics_) {
        frmStatistics_ = new frmStatistics(Defaults::databasePassword(), parts_.prompter);
    }
    if (!path.isEmpty()) {
        frmStatistics_->setPath(path);
    }
    children_.showCentred(frmStatistics_);
}

// The history searches the folder the record file dialogs start in, and the query's open file.
void StationWindows::openHistoryWindow(const QString& barcode, const QString& productNo,
                                       const QString& path) {
    if (!frmHistory_) {
        frmHistory_ = new frmHistory(Defaults::databasePassword(),
                                     QDir::homePath() + QStringLiteral("/测试纪录"));
        connect(frmHistory_, &frmHistory::closing, this,
                [this] { parts_.app.HistoryWindowOpen = false; });
        parts_.app.HistoryWindowOpen = true;
    }
    frmHistory_->setOpenFile(path);
    children_.showCentred(frmHistory_);
    frmHistory_->showProduct(barcode, productNo);
}

bool StationWindows::lookupOpen() const {
    return parts_.app.QueryWindowOpen || parts_.app.HistoryWindowOpen;
}

void StationWindows::takeBarcode(const QString& code) {
    if (frmHistory_ && parts_.app.HistoryWindowOpen) {
        frmHistory_->takeBarcode(code);
        return;
    }
    if (frmParaCheck_ && parts_.app.QueryWindowOpen) {
        frmParaCheck_->takeBarcode(code);
    }
}

// Not modal, and the main window stays usable; a second press brings the open window forward.
void StationWindows::openFtpSettings() {
    if (ChildWindows::raise(frmFTP_)) {
        return;
    }
    try {
        frmFTP_ = new frmFTP(parts_.secrets.ftpEditor(), parts_.prompter);
    } catch (const AppError& error) {
        warn(error.description());
        return;
    }
    frmFTP_->setAttribute(Qt::WA_DeleteOnClose);
    connect(frmFTP_, &frmFTP::confirmed, this, &StationWindows::ftpConfirmed);
    frmFTP_->show();
}

void StationWindows::ftpConfirmed(const FtpConfirmation& confirmation) {
    parts_.pendingQueue.switchTransfer(confirmation.transferOn);
    if (confirmation.transferOn) {
        parts_.pendingQueue.testConnection(ConnectionCheck::Settings, confirmation.server);
    }
}

void StationWindows::openCentralSettings() {
    if (ChildWindows::raise(frmCentral_)) {
        return;
    }
    frmCentral_ =
        new frmCentral(parts_.app.configIniPath(), parts_.secrets.keyFilePath(), parts_.prompter);
    frmCentral_->setAttribute(Qt::WA_DeleteOnClose);
    connect(frmCentral_, &frmCentral::stored, this, [this](const CentralSettings& settings) {
        parts_.central.start(settings, parts_.endOfTest);
    });
    children_.showCentred(frmCentral_);
}
