#include "central/CentralLink.h"
#include "CentralServer.h"
#include "TestFixtures.h"
#include "common/AppState.h"
#include "platform/OrderedJobRunner.h"
#include "records/EndOfTestPipeline.h"
#include "records/RecordFileStore.h"
#include "records/RecordSaving.h"
#include "settings/Defaults.h"
#include "support/EventPump.h"
#include "support/RecordingPrompter.h"
#include "support/ShippedAppDir.h"
#include "support/SqliteReadBack.h"

#include <QDate>
#include <QFile>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// A station as the main window wires it: saving through the end-of-test pipeline, the outbox's
// steps around the record write, with the link to the central database started on it.
class CentralLinkTest : public ::testing::Test {
protected:
    CentralLinkTest() {
        app.AppDir = appDir.path();
        pipeline.setSteps({&link.holdStep(), &saving, &link.settleStep()});
        QObject::connect(&link, &CentralLink::statusLine,
                         [this](const QString& line) { shown = line; });
    }

    // Lets the worker finish all it was given.
    void settle() { ASSERT_TRUE(worker.waitForIdle(QDeadlineTimer(10s)).isEmpty()); }

    ShippedAppDir appDir;
    AppState app;
    RecordingPrompter prompter;
    CentralServer server;
    CentralLink link{appDir.path(), Defaults::databasePassword()};
    OrderedJobRunner worker;
    EndOfTestPipeline pipeline{worker};
    RecordSaving saving{app, prompter, pipeline, worker, std::make_shared<RecordFileStore>()};
    QString shown;
};

TEST_F(CentralLinkTest, ASavedRecordReachesTheServerAndTheStatusLineSaysSo) {
    link.start(server.settings(), worker);
    prompter.fileAnswers = {appDir.file(QStringLiteral("saved.mdb"))};
    saving.manualSave(finishedTest(), QDate(2012, 3, 15));
    settle();
    // The sender makes the server's table on its first contact; until then there is none to read.
    ASSERT_TRUE(pumpEventsUntil(
        [this] {
            return server.query(QStringLiteral("SELECT count(*) FROM information_schema.tables "
                                               "WHERE table_name = 'record'")) ==
                       QStringLiteral("1") &&
                   server.keys().size() == 1;
        },
        60s));
    EXPECT_EQ(server.keys(),
              QStringList{server.settings().station + QStringLiteral("|A0120120315090507P100")});
    EXPECT_TRUE(pumpEventsUntil(
        [this] { return shown == QStringLiteral("中心数据库：已连接（未加密），待发 0 条"); }, 60s))
        << shown.toStdString();
}

// Switched off, a save stores the record alone: no copy of it reaches an outbox. The sender
// retired by the switch ends on its own thread and may still open an empty outbox meanwhile.
TEST_F(CentralLinkTest, SwitchedOffASaveLeavesNoCopyInTheOutbox) {
    link.start(server.settings(), worker);
    CentralSettings off = server.settings();
    off.enabled = false;
    link.start(off, worker);
    settle();
    QFile::remove(appDir.file(QStringLiteral("outbox.mdb")));
    prompter.fileAnswers = {appDir.file(QStringLiteral("saved.mdb"))};
    saving.manualSave(finishedTest(), QDate(2012, 3, 15));
    settle();
    EXPECT_TRUE(QFile::exists(appDir.file(QStringLiteral("saved.mdb"))));
    EXPECT_LE(SqliteReadBack::records(appDir.file(QStringLiteral("outbox.mdb"))), 0)
        << "no copy: no outbox, or an empty one";
    EXPECT_TRUE(shown.isEmpty());
}

// The server holds another key for this station: the link asks its question once and sends
// nothing, the record waiting in the outbox, until the operator's "yes" registers this station's
// key beside the other.
TEST_F(CentralLinkTest, AnotherKeyOnTheServerHoldsTheRecordsUntilTheOperatorConfirms) {
    ASSERT_TRUE(
        server.cluster().psqlFile(QStringLiteral(CENTRAL_SQL_FILE), QStringLiteral("central")));
    server.query(QStringLiteral("INSERT INTO station_key (station, public_key) VALUES ('%1', "
                                "decode(repeat('11', 32), 'hex'))")
                     .arg(server.settings().station));
    QStringList asked;
    QObject::connect(&link, &CentralLink::stationKeyDiffers,
                     [&asked](const QString& question) { asked << question; });
    link.start(server.settings(), worker);
    prompter.fileAnswers = {appDir.file(QStringLiteral("saved.mdb"))};
    saving.manualSave(finishedTest(), QDate(2012, 3, 15));
    settle();
    ASSERT_TRUE(pumpEventsUntil([&asked] { return !asked.isEmpty(); }, 60s));
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(server.query(QStringLiteral("SELECT count(*) FROM record")), QStringLiteral("0"));
    EXPECT_EQ(SqliteReadBack::records(appDir.file(QStringLiteral("outbox.mdb"))), 1);

    link.confirmStationKey();
    ASSERT_TRUE(pumpEventsUntil([this] { return server.keys().size() == 1; }, 60s));
    EXPECT_EQ(server.query(QStringLiteral("SELECT count(*) FROM station_key")),
              QStringLiteral("2"));
    EXPECT_EQ(asked.size(), 1);
}

} // namespace
