#include "shell/StartUpSequence.h"

#include "common/AppState.h"
#include "records/RecordSaving.h"
#include "settings/Defaults.h"
#include "shell/InformationNotes.h"
#include "shell/RunDatabases.h"
#include "shell/SerialLines.h"
#include "shell/StartUpSteps.h"
#include "tester/ParameterSummary.h"
#include "tester/TestRun.h"
#include "testinfo/ProductNumbering.h"
#include "transfer/PendingQueue.h"

#include <QDate>

StartUpSequence::StartUpSequence(AppState& app, RunDatabases& databases, InformationNotes& notes,
                                 SerialLines& lines, std::array<TestSlot, kSlotCount>& testSlots,
                                 RecordSaving& saving, ProductNumbering& numbering, TestRun& run,
                                 PendingQueue& queue, Prompter& prompter, QObject* parent)
    : QObject(parent), app_(app), databases_(databases), notes_(notes), lines_(lines),
      testSlots_(testSlots), saving_(saving), numbering_(numbering), run_(run), queue_(queue),
      prompter_(prompter) {}

// The numbering is ready before the tester line opens: the tester may run a test while the
// start-up goes on (a message box of the start-up lets the poll run), and that product must get
// a number of its own, not the one the next product is then given again.
void StartUpSequence::run(const StationSteps& station) {
    StartUpSteps steps;
    const auto runStation = [&steps](const std::function<void()>& step) {
        if (step) {
            steps.run(step);
        }
    };
    run_.setNewProductPending(true);
    notes_.showTestDate(QDate::currentDate());
    steps.run([this] { openPendingQueue(); });
    const bool settingsRead = steps.run([this] { readSettings(); });
    if (!settingsRead) {
        // A row that could not be read whole is not used at all.
        databases_.softSet.reset();
    } else {
        steps.run([this] { setUpNumbering(); });
        steps.run([this] { showParameterSummary(); });
        runStation(station.buildParameterGroups);
        steps.run([this] { lines_.openTesterLine(); });
        steps.run([this] { lines_.openScannerAtStartUp(); });
    }
    runStation(station.showLines);
    // Autosave needs only config.ini and its own file; left off, the exit would store it off.
    steps.run([this] { saving_.loadsave(); });
    if (settingsRead) {
        steps.run([this] { readTransferSettings(); });
    }
    emit transferSwitched(app_.FTPen);
    if (app_.FTPen) {
        steps.run([this] { testFtpConnection(); });
    }
    runStation(station.sealClearPasswords);
    runStation(station.startCentral);
    steps.report(prompter_);
}

void StartUpSequence::openPendingQueue() {
    queue_.open();
}

void StartUpSequence::readSettings() {
    databases_.settingsDb.open(app_.AppDir + QStringLiteral("sysset.mdb"),
                               Defaults::databasePassword());
    const SoftSet& softSet = databases_.softSet.emplace(databases_.settingsDb);
    emit startWayChanged(softSet.number(QLatin1String(SoftSetField::STARTway)));
    app_.GroupNow = softSet.number(QLatin1String(SoftSetField::GroupNow));
    notes_.showStored(softSet);
    app_.STARTway = softSet.number(QLatin1String(SoftSetField::STARTway));
    app_.BarCode = softSet.yesNo(QLatin1String(SoftSetField::BarCode));
}

// The summary panel and the set values of every TestSlot describe the same group.
void StartUpSequence::showParameterSummary() {
    ParaSet& paraSet = databases_.paraSet.emplace(databases_.settingsDb);
    const ParameterSummary summary(paraSet.row(app_.GroupNow));
    summary.fillTestSlots(testSlots_);
    emit parameterSummaryChanged(summary);
}

void StartUpSequence::setUpNumbering() {
    numbering_.startUpSetUp(app_.configIniPath(),
                            databases_.softSet->text(QLatin1String(SoftSetField::ProductNo)));
}

void StartUpSequence::readTransferSettings() {
    app_.FTPen = databases_.softSet->yesNo(QLatin1String(SoftSetField::FTPen));
    app_.AutoSend = databases_.softSet->yesNo(QLatin1String(SoftSetField::AutoSend));
}

// The answer comes later, from the FTP client: a server out of reach is told then and turns
// automatic sending off for this run. Settings that name no server are told now.
void StartUpSequence::testFtpConnection() {
    queue_.testConnection(ConnectionCheck::StartUp, queue_.storedServer());
}
