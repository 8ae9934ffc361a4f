#include "CentralServer.h"
#include "CentralTable.h"
#include "PythonCsv.h"
#include "TestFixtures.h"
#include "central/CentralFoundRecords.h"
#include "central/CentralRecordSource.h"
#include "central/Outbox.h"
#include "central/OutboxDrain.h"
#include "central/PgConnection.h"
#include "common/AppState.h"
#include "query/FoundRecords.h"
#include "query/RecordFileSource.h"
#include "query/frmParaCheck.h"
#include "settings/Defaults.h"
#include "support/EventPump.h"
#include "support/RecordingPrompter.h"
#include "support/ShippedAppDir.h"

#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const QString kStation = QStringLiteral("三号线");
// The records after the first page need a second page from the server.
constexpr int kPage = CentralFoundRecords::kPageRecords;
constexpr int kRecords = kPage + 2;

// The query window browsing one station's records on a real server, which a test can keep
// waiting by holding a lock on the table.
class CentralBrowsingTest : public ::testing::Test {
protected:
    CentralBrowsingTest() : server(kStation) {
        Outbox outbox(appDir.file(QStringLiteral("outbox.mdb")),
                      appDir.file(QStringLiteral("record.mdb")), Defaults::databasePassword());
        for (int number = 1; number <= kRecords; ++number) {
            TestRecord test = finishedTest();
            test.productNo = QStringLiteral("P%1").arg(number);
            outbox.release(outbox.hold(keyed(test), QString(), QString()));
        }
        OutboxDrain drain(server.settings(), outbox);
        EXPECT_EQ(drain.sendBatch(), OutboxDrain::Step::Sent);
        window.addCentralSource(std::make_unique<CentralRecordSource>(server.settings()));
        window.cboSource()->setCurrentIndex(1);
        window.txtRoad()->setText(kStation);
        window.cmdOpen()->click();
        EXPECT_TRUE(shows(QStringLiteral("第1条")));
    }

    bool shows(const QString& position) {
        const bool shown = pumpEventsUntil([&] { return window.lbl(7)->text() == position; }, 60s);
        EXPECT_TRUE(shown) << window.lbl(7)->text().toStdString();
        return shown;
    }

    // Holds every reader of the server's table until released.
    void holdTheTable() {
        holder.run(QStringLiteral("BEGIN; LOCK TABLE record IN ACCESS EXCLUSIVE MODE"));
    }
    void releaseTheTable() { holder.run(QStringLiteral("ROLLBACK")); }
    // Backends waiting for the lock held.
    int readersHeld() const {
        return server
            .query(QStringLiteral(
                "SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock'"))
            .toInt();
    }

    ShippedAppDir appDir;
    CentralServer server;
    PgConnection holder{server.settings()};
    AppState app;
    RecordingPrompter prompter;
    frmParaCheck window{std::make_unique<RecordFileSource>(Defaults::databasePassword()), app,
                        prompter};
    QTemporaryDir out;
};

// The window keeps answering while a step waits for a record the server holds back: stepping
// is off and the position says the record is being read; the record is shown when it comes.
TEST_F(CentralBrowsingTest, AStepWaitsForItsRecordOffTheWindowThread) {
    for (int position = 2; position <= kPage; ++position) {
        window.CmdNext()->click();
        ASSERT_TRUE(shows(QStringLiteral("第%1条").arg(position)));
    }
    holdTheTable();
    window.CmdNext()->click();
    EXPECT_EQ(window.lbl(7)->text(), QStringLiteral("读取中…"));
    EXPECT_FALSE(window.CmdNext()->isEnabled());
    EXPECT_FALSE(window.CmdPrevious()->isEnabled());
    EXPECT_EQ(window.lbl(4)->text(), QStringLiteral("P%1").arg(kPage));
    // The read is under way and held on the server while the window goes on.
    EXPECT_TRUE(pumpEventsUntil([this] { return readersHeld() == 1; }, 30s));
    bool answered = false;
    QTimer::singleShot(0, &window, [&answered] { answered = true; });
    EXPECT_TRUE(pumpEventsUntil([&] { return answered; }, 10s));
    EXPECT_EQ(window.lbl(7)->text(), QStringLiteral("读取中…"));
    releaseTheTable();
    ASSERT_TRUE(shows(QStringLiteral("第%1条").arg(kPage + 1)));
    EXPECT_EQ(window.lbl(4)->text(), QStringLiteral("P%1").arg(kPage + 1));
    EXPECT_TRUE(window.CmdPrevious()->isEnabled());
    EXPECT_TRUE(prompter.shown.isEmpty());
}

// The CSV holds exactly what the server holds for the station, column for column, as libpq
// reads it, with truth values as 1 and 0.
TEST_F(CentralBrowsingTest, AnExportWritesTheServersRowsOffTheWindowThread) {
    const QString path = out.filePath(QStringLiteral("central.csv"));
    prompter.fileAnswers = {path};
    holdTheTable();
    window.cmdExportCsv()->click();
    EXPECT_FALSE(window.cmdExportCsv()->isEnabled());
    EXPECT_FALSE(window.CmdNext()->isEnabled());
    EXPECT_NE(window.findChild<QProgressDialog*>(QStringLiteral("passProgress")), nullptr);
    releaseTheTable();
    ASSERT_TRUE(pumpEventsUntil([&] { return !prompter.shown.isEmpty(); }, 60s));
    EXPECT_TRUE(prompter.shown.first().text.contains(QStringLiteral("共 %1 条").arg(kRecords)))
        << prompter.shown.first().text.toStdString();
    EXPECT_TRUE(window.cmdExportCsv()->isEnabled());

    const PythonCsv csv = PythonCsv::read(path);
    ASSERT_EQ(csv.rows.size(), kRecords + 1);
    QStringList columns;
    for (const QJsonValue& name : csv.rows.at(0).toArray()) {
        columns.append(name.toString());
    }
    const QStringList truthColumns =
        server
            .query(QStringLiteral("SELECT column_name FROM information_schema.columns WHERE "
                                  "table_name = 'record' AND data_type = 'boolean'"))
            .split(QLatin1Char('\n'));
    const StoredRows stored =
        CentralTable(server.settings()).rowsOf(kStation, columns, truthColumns);
    ASSERT_EQ(stored.size(), size_t(kRecords));
    const qsizetype mainIdColumn = columns.indexOf(QStringLiteral("mainid"));
    ASSERT_GE(mainIdColumn, 0);
    for (qsizetype row = 1; row < csv.rows.size(); ++row) {
        const QJsonArray fields = csv.rows.at(row).toArray();
        const QString mainId = fields.at(mainIdColumn).toString();
        ASSERT_TRUE(stored.contains(mainId)) << mainId.toStdString();
        const StoredRow& expected = stored.at(mainId);
        ASSERT_EQ(fields.size(), expected.size());
        for (qsizetype column = 0; column < fields.size(); ++column) {
            EXPECT_EQ(fields.at(column).toString(), expected.at(column).value_or(QString()))
                << columns.at(column).toStdString() << " of " << mainId.toStdString();
        }
    }
}

// Cancelled while the server holds it back, the export leaves no file and tells nothing.
TEST_F(CentralBrowsingTest, ACancelledExportLeavesNoFile) {
    const QString path = out.filePath(QStringLiteral("central.csv"));
    prompter.fileAnswers = {path};
    holdTheTable();
    window.cmdExportCsv()->click();
    auto* progress = window.findChild<QProgressDialog*>(QStringLiteral("passProgress"));
    ASSERT_NE(progress, nullptr);
    auto* cancel = progress->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), QStringLiteral("取消"));
    cancel->click();
    releaseTheTable();
    ASSERT_TRUE(pumpEventsUntil([&] { return window.cmdExportCsv()->isEnabled(); }, 60s));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(out.isValid() && QDir(out.path()).isEmpty());
    EXPECT_TRUE(prompter.shown.isEmpty());
}

// Printing every record found gets them all, read off the window thread before it.
TEST_F(CentralBrowsingTest, PrintingEveryRecordGetsThemAllReadAhead) {
    std::shared_ptr<FoundRecords> printed;
    QObject::connect(&window, &frmParaCheck::printAllRequested,
                     [&printed](const std::shared_ptr<FoundRecords>& found) { printed = found; });
    holdTheTable();
    window.cmdPrint()->click();
    EXPECT_EQ(printed, nullptr);
    releaseTheTable();
    ASSERT_TRUE(pumpEventsUntil([&] { return printed != nullptr; }, 60s));
    ASSERT_EQ(printed->count(), kRecords);
    for (int position = 0; position < kRecords; ++position) {
        EXPECT_EQ(printed->read(position).productNo, QStringLiteral("P%1").arg(position + 1));
    }
}

} // namespace
