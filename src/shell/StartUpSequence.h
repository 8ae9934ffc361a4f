#pragma once

#include "common/ItemKind.h"
#include "tester/TestSlot.h"

#include <QObject>
#include <array>
#include <functional>

struct AppState;
class InformationNotes;
class ParameterSummary;
class PendingQueue;
class ProductNumbering;
class Prompter;
class RecordSaving;
struct RunDatabases;
class SerialLines;
class TestRun;

// The start-up of the run, in order: the pending queue and the settings databases, the parameter
// summary and groups, the tester and scanner lines, autosave, automatic numbering, the transfer
// switches and the FTP connection test, the sealing of passwords written in the clear, and the
// link to the central database. The settings feed the lines, the numbering and the transfer
// switches, so those wait for them; every other step runs whatever failed before it, and all
// failures are told together in one message at the end. What the main window shows is written to
// the information notes or announced.
class StartUpSequence : public QObject {
    Q_OBJECT
public:
    StartUpSequence(AppState& app, RunDatabases& databases, InformationNotes& notes,
                    SerialLines& lines, std::array<TestSlot, kSlotCount>& testSlots,
                    RecordSaving& saving, ProductNumbering& numbering, TestRun& run,
                    PendingQueue& queue, Prompter& prompter, QObject* parent = nullptr);

    // Steps whose work is the station's wiring; each raises AppError, which is reported with the
    // others. An empty one is passed over.
    struct StationSteps {
        std::function<void()> showLines;
        std::function<void()> buildParameterGroups;
        std::function<void()> sealClearPasswords;
        std::function<void()> startCentral;
    };

    void run(const StationSteps& station = {});

signals:
    // The stored start mode; 2 starts tests from a scanned barcode only.
    void startWayChanged(int STARTway);
    // The active group's summary; the TestSlots carry its set values already.
    void parameterSummaryChanged(const ParameterSummary& summary);
    // Whether remote transfer is on for this run.
    void transferSwitched(bool FTPen);

private:
    void openPendingQueue();
    void readSettings();
    void showParameterSummary();
    void setUpNumbering();
    void readTransferSettings();
    void testFtpConnection();

    AppState& app_;
    RunDatabases& databases_;
    InformationNotes& notes_;
    SerialLines& lines_;
    std::array<TestSlot, kSlotCount>& testSlots_;
    RecordSaving& saving_;
    ProductNumbering& numbering_;
    TestRun& run_;
    PendingQueue& queue_;
    Prompter& prompter_;
};
