#include "HeldRecordStore.h"
#include "SpreadsheetClient.h"
#include "shell/MainController.h"
#include "shell/TesterFrames.h"
#include "shell/frmMain.h"
#include "support/EventPump.h"
#include "support/PseudoTerminal.h"
#include "support/RecordingPrompter.h"
#include "support/ShippedAppDir.h"

#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace std::chrono_literals;

namespace {

// The real main window with autosave on and its tester line on a pseudo-terminal; the record
// storage under the end-of-test worker holds every write until the test lets it go.
class EndOfTestWithHeldStorage : public testing::Test {
protected:
    void SetUp() override {
        appDir.writeConfig(
            QStringLiteral("[system]\r\nautosave=1\r\nsavepath=%1\r\n[ports]\r\nCom1=%2\r\n")
                .arg(database, tester.devicePath())
                .toLocal8Bit());
        controller = std::make_unique<MainController>(appDir.path(), window, prompter, store);
        controller->startUp();
        ASSERT_TRUE(prompter.shown.isEmpty()) << prompter.texts().join('\n').toStdString();
        QObject::connect(&controller->testRun(), &TestRun::resultLineChanged,
                         [this] { ++lineUpdates; });
        QObject::connect(&controller->testRun(), &TestRun::resultLinesCleared,
                         [this] { ++clears; });
        QObject::connect(&controller->testRun(), &TestRun::testEnded, [this] { ++ends; });
    }
    void TearDown() override { store->gate.open(); }

    // Each frame is sent once the one before it has been taken: a frame waits for the poll, so
    // if the poll were held it would not be taken at all.
    bool taken(const QByteArray& frame, const int& counter) {
        const int before = counter;
        tester.send(frame);
        return pumpEventsUntil([&] { return counter == before + 1; }, 5s);
    }
    bool resultShown(int slot) {
        return taken(TesterFrames::result(slot), lineUpdates) &&
               !window.lblResult(slot)->text().isEmpty();
    }

    // Column texts of table record in the order the rows were stored, read by SQLite itself.
    QStringList storedColumn(const char* column) const {
        sqlite3* db = nullptr;
        QStringList values;
        if (sqlite3_open_v2(database.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK) {
            sqlite3_stmt* query = nullptr;
            const QByteArray sql = QByteArray("SELECT ") + column + " FROM record ORDER BY rowid";
            sqlite3_prepare_v2(db, sql.constData(), -1, &query, nullptr);
            while (query && sqlite3_step(query) == SQLITE_ROW) {
                values.append(QString::fromUtf8(
                    reinterpret_cast<const char*>(sqlite3_column_text(query, 0))));
            }
            sqlite3_finalize(query);
        }
        sqlite3_close(db);
        return values;
    }

    ShippedAppDir appDir;
    const QString database = appDir.file(QStringLiteral("line.mdb"));
    PseudoTerminal tester;
    frmMain window;
    RecordingPrompter prompter;
    std::shared_ptr<HeldRecordStore> store = std::make_shared<HeldRecordStore>();
    std::unique_ptr<MainController> controller;
    int lineUpdates = 0;
    int clears = 0;
    int ends = 0;
};

} // namespace

// Three whole tests run while the first record is still held in the storage: every frame after
// each "E" is taken on its own and shown. Released, the records land in the order the tests
// ended, each with the barcode it had at its "E".
TEST_F(EndOfTestWithHeldStorage, ThePollKeepsTakingFramesAndTheRecordsLandInOrderOnceReleased) {
    const QStringList barcodes{QStringLiteral("BC-1"), QStringLiteral("BC-2"),
                               QStringLiteral("BC-3")};
    for (const QString& barcode : barcodes) {
        window.txtNote10()->setText(barcode);
        ASSERT_TRUE(taken(TesterFrames::event('S'), clears)) << barcode.toStdString();
        for (int slot = 0; slot < 3; ++slot) {
            ASSERT_TRUE(resultShown(slot)) << barcode.toStdString() << " slot " << slot;
            EXPECT_EQ(store->gate.departures(), 0) << "the first record is still held";
        }
        ASSERT_TRUE(taken(TesterFrames::event('E'), ends)) << barcode.toStdString();
        ASSERT_TRUE(pumpEventsUntil([&] { return store->gate.arrivals() == 1; }, 5s))
            << "the worker is writing the first record";
    }
    EXPECT_EQ(lineUpdates, 9) << "one line update per result frame";
    EXPECT_EQ(controller->endOfTestWorker().pendingCount(), 3);
    EXPECT_EQ(store->gate.arrivals(), 1) << "the later records wait their turn";
    EXPECT_TRUE(controller->exporter().ExportBusy());
    EXPECT_TRUE(storedColumn("productbarcode").isEmpty());

    store->gate.open();
    ASSERT_TRUE(pumpEventsUntil([&] { return !controller->endOfTestWorker().busy(); }, 10s));
    EXPECT_FALSE(store->gate.someoneGaveUp());
    EXPECT_TRUE(prompter.shown.isEmpty()) << prompter.texts().join('\n').toStdString();
    EXPECT_EQ(storedColumn("productbarcode"), barcodes);

    const QStringList rows = SpreadsheetClient::rows(appDir.file(QStringLiteral("line.xlsx")));
    ASSERT_EQ(rows.size(), 4) << rows.join('\n').toStdString();
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(rows.at(n + 1).split(QLatin1Char('|')).value(2), barcodes.at(n));
    }
}
