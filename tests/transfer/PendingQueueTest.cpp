/*
 * Tests of PendingQueue, driven through a FakeFtpClient whose requests stay open until a test ends
 * them with a chosen outcome. QueueRig wires the queue, an OrderedJobRunner worker, a
 * RecordingPrompter and an EndOfTestPipeline over a fresh data folder. A test ends tests through
 * the pipeline or presses CmdSend, settles the worker, then finishes the fake client's oldest open
 * request and settles again so the outcome reaches the queue. Results are read back from the
 * prompter, the queue's own accessors, and the pending SQLite file, which sqlOnQueue opens through
 * a separate connection.
 */
#include "transfer/PendingQueue.h"
#include "FakeFtpClient.h"
#include "TestFixtures.h"
#include "common/AppError.h"
#include "common/AppState.h"
#include "common/CodePage936.h"
#include "platform/OrderedJobRunner.h"
#include "records/EndOfTestPipeline.h"
#include "records/RecordFileStore.h"
#include "settings/Defaults.h"
#include "support/EventPump.h"
#include "support/RecordingPrompter.h"
#include "support/ShippedAppDir.h"
#include "transfer/PendingStore.h"
#include "transfer/TransferFiles.h"
#include "transfer/TransferKey.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <utility>

using namespace std::chrono_literals;

namespace {

// Tests compare the prompter's texts with these constants exactly, so any change of wording in the
// queue has to be made here too.
const QString kUnreachable = QStringLiteral("连接失败，请检查网络连接！");
const QString kHostUnreachable = QStringLiteral("主机连接失败，请检查网络连接！");
const QString kSendFailed = QStringLiteral("数据发送失败，请检查网络连接！");
const QString kAutoFailed =
    QStringLiteral("数据发送失败，请检查网络连接！\r\n数据已保存，故障排除后可手动重新发送！");
const QString kStartUpUnreachable = QStringLiteral("FTP连接失败，请检查网络连接或FTP设置！");
const QString kSettingsUnreachable = QStringLiteral("连接失败，请检查网络连接或FTP设置！");
const QString kAllSent = QStringLiteral("测试记录均已成功发送！");

// Runs SQL on the pending database through SQLite itself, beside the program's connection.
QStringList sqlOnQueue(const QString& path, const char* sql) {
    // A connection of its own, so it sees only what the program's connection has committed. On a
    // failed open the handle is still closed and the list comes back empty.
    sqlite3* db = nullptr;
    QStringList values;
    if (sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        // If prepare fails, statement stays null, the loop is skipped and finalize does nothing; a
        // bad statement reads as no rows.
        sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
        while (statement && sqlite3_step(statement) == SQLITE_ROW) {
            // Only column 0 is read, so each query should select the one value it wants.
            values.append(QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return values;
}

// The pending queue of a fresh data folder, sending through a client that ends each request
// when the test says so.
struct QueueRig {
    // AutoSend starts on, so each ended test is sent at once unless a test turns it off;
    // switchTransfer is left to each test.
    QueueRig() {
        app.AppDir = appDir.path();
        app.FTPen = true;
        app.AutoSend = true;
        // Connected before open, so transferShown records every emission from the first one.
        QObject::connect(&queue, &PendingQueue::transferShown,
                         [this](bool on) { transferShown = on; });
        queue.open();
        pipeline.setSteps({&queue});
    }

    // A test ended, handed to the queue as the end-of-test pipeline hands it.
    void testEnded(const TestRecord& test) { pipeline.run(endedTest(test)); }

    // Every job of the worker done and every outcome told.
    bool settle() {
        // Waits only for the worker's jobs. Requests the fake client holds open stay open until a
        // test finishes them, so a send under way still counts as settled; false after 20 seconds.
        return pumpEventsUntil(
            [&] {
                // Delivers queued signals from finished jobs, so their outcomes reach the queue
                // before idle is tested.
                QCoreApplication::processEvents();
                return !worker.busy();
            },
            20s);
    }

    // Queued while automatic sending is off, so nothing is sent.
    void queueTests(int count, int firstNumber = 1) {
        // Saves AutoSend and turns it off so the pipeline only queues these tests. It is restored
        // before settling, so later tests follow the rig's own setting.
        const bool automatic = std::exchange(app.AutoSend, false);
        for (int i = 0; i < count; ++i) {
            testEnded(numberedProduct(firstNumber + i));
        }
        app.AutoSend = automatic;
        settle();
    }

    QString queueFile() const { return appDir.file(QStringLiteral("sendtmp.mdb")); }
    QStringList productNos() const {
        // Ordered by rowid, so the list follows queue order and a duplicate row shows up twice.
        return sqlOnQueue(queueFile(), "SELECT productno FROM record ORDER BY rowid");
    }
    qsizetype rowsLeft() const { return productNos().size(); }

    ShippedAppDir appDir;
    AppState app;
    // Jobs of the worker hand files to the client, so it outlives the worker.
    FakeFtpClient client;
    OrderedJobRunner worker;
    RecordingPrompter prompter;
    FtpServer server{QStringLiteral("127.0.0.1"), 2121,  QStringLiteral("station"),
                     QStringLiteral("pw"),        false, QString()};
    // Settings that name no server, when set.
    std::optional<AppError> serverFault;
    PendingQueue queue{app, worker, client, prompter, [this] {
                           if (serverFault) {
                               throw *serverFault;
                           }
                           return server;
                       }};
    EndOfTestPipeline pipeline{worker};
    // Stays empty until the queue emits transferShown. An empty optional compares unequal to
    // either bool, so the checks against it also require that the signal was sent.
    std::optional<bool> transferShown;
};

// Zero-padded to four digits in base 10: numbers(1, 3) gives P0001, P0002, P0003, and numbers(100,
// 100) gives P0100.
QStringList numbers(int first, int last) {
    QStringList list;
    for (int n = first; n <= last; ++n) {
        list.append(QStringLiteral("P%1").arg(n, 4, 10, QLatin1Char('0')));
    }
    return list;
}

} // namespace

// How each kind of request ends, for every way the server can answer: what the operator is told,
// what stays queued, and whether manual sending is offered.
TEST(PendingQueue, EachRequestReactsToItsOwnEnd) {
    enum class Start { Manual, Auto, StartUpCheck, SettingsCheck };
    struct Case {
        const char* name;
        Start start;
        FtpOutcome outcome;
        QStringList told;
        int rowsLeft;
        bool sendEnabled;
        int sendState;
    };
    // A manual start queues 5 rows, an automatic one queues 1, and a check queues none, which
    // accounts for the 5, 1 and 0 rows left. For example, a failed automatic send keeps its one
    // row and the button, while the same send with no connection turns the button off.
    const Case cases[] = {
        {"manual send completed", Start::Manual, FtpOutcome::Completed, {}, 0, true, SendIdle},
        {"manual send failed",
         Start::Manual,
         FtpOutcome::Failed,
         {kSendFailed},
         5,
         false,
         SendIdle},
        {"manual send, no connection",
         Start::Manual,
         FtpOutcome::NoConnection,
         {kUnreachable},
         5,
         false,
         SendManual},
        {"automatic send completed", Start::Auto, FtpOutcome::Completed, {}, 0, true, SendIdle},
        {"automatic send failed",
         Start::Auto,
         FtpOutcome::Failed,
         {kAutoFailed},
         1,
         true,
         SendAuto},
        {"automatic send, no connection",
         Start::Auto,
         FtpOutcome::NoConnection,
         {kUnreachable},
         1,
         false,
         SendAuto},
        {"start-up test completed",
         Start::StartUpCheck,
         FtpOutcome::Completed,
         {},
         0,
         true,
         SendTest},
        {"start-up test failed",
         Start::StartUpCheck,
         FtpOutcome::Failed,
         {kHostUnreachable},
         0,
         false,
         SendIdle},
        {"start-up test, no connection",
         Start::StartUpCheck,
         FtpOutcome::NoConnection,
         {kStartUpUnreachable},
         0,
         false,
         SendTest},
        {"settings test, no connection",
         Start::SettingsCheck,
         FtpOutcome::NoConnection,
         {kSettingsUnreachable},
         0,
         false,
         SendTest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QueueRig rig;
        rig.queue.switchTransfer(true);
        switch (c.start) {
        case Start::Manual:
            rig.queueTests(5);
            rig.queue.CmdSend();
            break;
        case Start::Auto:
            rig.testEnded(numberedProduct(1));
            break;
        case Start::StartUpCheck:
            rig.queue.testConnection(ConnectionCheck::StartUp, rig.server);
            break;
        case Start::SettingsCheck:
            rig.queue.testConnection(ConnectionCheck::Settings, rig.server);
            break;
        }
        // After the first settle exactly one request is open, whatever the start.
        ASSERT_TRUE(rig.settle());
        ASSERT_EQ(rig.client.open().size(), 1);
        const bool check = c.start == Start::StartUpCheck || c.start == Start::SettingsCheck;
        // A send disables the button until it ends; a connection check leaves it on.
        EXPECT_EQ(rig.queue.sendEnabled(), check) << "a send holds the button while it runs";
        // Ends the held request with the case's outcome; the second settle lets the queue react to
        // it.
        ASSERT_TRUE(rig.client.finishOldest(c.outcome));
        ASSERT_TRUE(rig.settle());
        EXPECT_EQ(rig.prompter.texts(), c.told);
        EXPECT_EQ(rig.rowsLeft(), c.rowsLeft);
        EXPECT_EQ(rig.queue.sendEnabled(), c.sendEnabled);
        EXPECT_EQ(rig.queue.SendState(), c.sendState);
        // The queue must not start another request on its own after any of these ends.
        EXPECT_TRUE(rig.client.open().isEmpty()) << "nothing is retried behind the operator";
        // Only a check that finds no connection turns AutoSend off and hides the transfer
        // controls; every other case leaves both on.
        const bool unreachableAtCheck = check && c.outcome == FtpOutcome::NoConnection;
        EXPECT_EQ(rig.app.AutoSend, !unreachableAtCheck);
        EXPECT_EQ(rig.transferShown, !unreachableAtCheck);
    }
}

TEST(PendingQueue, AManualSendGoesInBatchesOfTwentyAndSendsEveryRecordOnce) {
    QueueRig rig;
    rig.queue.switchTransfer(true);
    // 45 rows give batches of 20, 20 and 5. Each remote name is built from the batch's first
    // record, so the second batch is named after P0021.
    rig.queueTests(45);
    rig.queue.CmdSend();
    ASSERT_TRUE(rig.settle());
    ASSERT_EQ(rig.client.open().size(), 1);
    EXPECT_TRUE(rig.queue.MoreToSend());
    EXPECT_EQ(rig.client.open()[0].productNos(), numbers(1, 20));
    EXPECT_EQ(rig.client.open()[0].remoteName, QStringLiteral("A0120120315P0001.dat"));

    // A completed batch deletes its 20 rows, and the queue takes the next batch without another
    // press.
    ASSERT_TRUE(rig.client.finishOldest(FtpOutcome::Completed));
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(rig.productNos(), numbers(21, 45));
    ASSERT_EQ(rig.client.open().size(), 1) << "the next batch follows by itself";
    EXPECT_EQ(rig.client.open()[0].productNos(), numbers(21, 40));
    EXPECT_EQ(rig.client.open()[0].remoteName, QStringLiteral("A0120120315P0021.dat"));
    EXPECT_TRUE(rig.queue.sendEnabled());

    // A second press meanwhile takes only what no upload holds.
    rig.queue.CmdSend();
    ASSERT_TRUE(rig.settle());
    ASSERT_EQ(rig.client.open().size(), 2);
    EXPECT_EQ(rig.client.open()[1].productNos(), numbers(41, 45));

    // finishOldest returns false once nothing is open, so every remaining upload is completed
    // before the totals are checked.
    while (rig.client.finishOldest(FtpOutcome::Completed)) {
        ASSERT_TRUE(rig.settle());
    }
    EXPECT_TRUE(rig.productNos().isEmpty());
    EXPECT_EQ(rig.queue.SendState(), SendIdle);
    EXPECT_FALSE(rig.queue.MoreToSend());
    EXPECT_TRUE(rig.prompter.shown.isEmpty()) << rig.prompter.texts().join('\n').toStdString();
    QStringList sent;
    for (const FakeFtpClient::Call& call : rig.client.calls()) {
        sent += call.productNos();
    }
    // Across all calls each record went exactly once, in queue order.
    EXPECT_EQ(sent, numbers(1, 45));
}

// The batch's end deletes the batch, the test's end deletes the test, whatever their order.
TEST(PendingQueue, ATestEndingDuringABatchKeepsItsRowUntilItsOwnUploadEnds) {
    QueueRig rig;
    rig.queue.switchTransfer(true);
    rig.queueTests(25);
    rig.queue.CmdSend();
    // With AutoSend on, this test gets its own upload beside the manual batch of rows 1 to 20.
    rig.testEnded(numberedProduct(100));
    ASSERT_TRUE(rig.settle());
    ASSERT_EQ(rig.client.open().size(), 2);
    EXPECT_EQ(rig.client.open()[1].productNos(), numbers(100, 100));

    // The oldest request is the manual batch; finishing it sends 21 to 25 next, while row P0100
    // stays held by its own upload.
    ASSERT_TRUE(rig.client.finishOldest(FtpOutcome::Completed));
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(rig.productNos(), numbers(21, 25) + numbers(100, 100));
    ASSERT_EQ(rig.client.open().size(), 2);
    EXPECT_EQ(rig.client.open()[1].productNos(), numbers(21, 25))
        << "the test's row is held by its own upload";

    // The oldest open request is now the test's own upload. Its failure keeps P0100 and shows the
    // automatic-send failure text.
    ASSERT_TRUE(rig.client.finishOldest(FtpOutcome::Failed));
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(rig.productNos(), numbers(21, 25) + numbers(100, 100));
    EXPECT_EQ(rig.prompter.texts(), QStringList{kAutoFailed});
    // Completing the manual batch deletes only its own rows, so P0100 is left for a manual send.
    ASSERT_TRUE(rig.client.finishOldest(FtpOutcome::Completed));
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(rig.productNos(), numbers(100, 100)) << "queued once, for a manual send";
}

TEST(PendingQueue, AnEmptyQueueIsOnlyTold) {
    QueueRig rig;
    rig.queue.switchTransfer(true);
    // With nothing queued, a press opens no request and shows one information prompt.
    rig.queue.CmdSend();
    ASSERT_TRUE(rig.settle());
    ASSERT_EQ(rig.prompter.shown.size(), 1);
    EXPECT_EQ(rig.prompter.shown[0].text, kAllSent);
    EXPECT_EQ(rig.prompter.shown[0].icon, PromptIcon::Information);
    EXPECT_TRUE(rig.client.calls().isEmpty());
    EXPECT_TRUE(rig.queue.sendEnabled());
}

TEST(PendingQueue, TheEndOfATestQueuesAndSendsAsTheSwitchesSay) {
    struct Case {
        const char* name;
        bool FTPen;
        bool AutoSend;
        int rows;
        int uploads;
    };
    // Transfer off queues nothing; manual sending queues without uploading; automatic sending
    // queues and uploads, and the row stays because the fake upload is still open.
    const Case cases[] = {
        {"transfer off", false, true, 0, 0},
        {"manual sending", true, false, 1, 0},
        {"automatic sending", true, true, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QueueRig rig;
        rig.app.FTPen = c.FTPen;
        rig.app.AutoSend = c.AutoSend;
        rig.queue.switchTransfer(c.FTPen);
        rig.testEnded(numberedProduct(1));
        ASSERT_TRUE(rig.settle());
        EXPECT_EQ(rig.rowsLeft(), c.rows);
        EXPECT_EQ(rig.client.calls().size(), c.uploads);
        EXPECT_TRUE(rig.prompter.shown.isEmpty());
    }
}

TEST(PendingQueue, ATransferFileThatCannotBeWrittenStopsTheUploadAndNoOlderFileGoes) {
    QueueRig rig;
    rig.queue.switchTransfer(true);
    {
        // A leftover tmp.dat from an earlier batch must never be sent in place of the new file.
        QFile older(rig.appDir.file(QStringLiteral("tmp.dat")));
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        older.write("an older batch");
    }
    // A directory under the name the transfer file is written to makes that write fail.
    ASSERT_TRUE(QDir(rig.appDir.path()).mkdir(QStringLiteral("tmp.wq")));
    rig.testEnded(numberedProduct(1));
    ASSERT_TRUE(rig.settle());
    EXPECT_TRUE(rig.client.calls().isEmpty());
    EXPECT_EQ(rig.rowsLeft(), 1);
    ASSERT_EQ(rig.prompter.shown.size(), 1);
    // The prompt names the path that could not be written.
    EXPECT_TRUE(rig.prompter.shown[0].text.contains(QStringLiteral("tmp.wq")))
        << rig.prompter.shown[0].text.toStdString();
    EXPECT_TRUE(rig.queue.sendEnabled()) << "the operator may send it by hand";

    // A manual retry meets the same failure: a second prompt, still no request, and the row kept.
    rig.queue.CmdSend();
    ASSERT_TRUE(rig.settle());
    EXPECT_TRUE(rig.client.calls().isEmpty());
    EXPECT_EQ(rig.prompter.shown.size(), 2);
    EXPECT_EQ(rig.rowsLeft(), 1);
}

TEST(PendingQueue, ATestThatCannotBeQueuedIsTold) {
    QueueRig rig;
    rig.queue.switchTransfer(true);
    // Created through a separate connection after open, the trigger makes every insert into record
    // abort, so storing the ended test fails.
    sqlOnQueue(rig.queueFile(), "CREATE TRIGGER refuse BEFORE INSERT ON record BEGIN "
                                "SELECT RAISE(ABORT, 'disk I/O error'); END");
    rig.testEnded(numberedProduct(1));
    ASSERT_TRUE(rig.settle());
    ASSERT_EQ(rig.prompter.shown.size(), 1);
    EXPECT_TRUE(rig.prompter.shown[0].text.startsWith(QStringLiteral("测试记录没有存入待发送队列")))
        << rig.prompter.shown[0].text.toStdString();
    EXPECT_TRUE(rig.client.calls().isEmpty());
    EXPECT_TRUE(rig.queue.sendEnabled());
}

TEST(PendingQueue, ARecordCodePage936CannotHoldIsToldAndHoldsNothingBack) {
    QueueRig rig;
    rig.queue.switchTransfer(true);
    TestRecord odd = numberedProduct(2);
    // The product name holds a character outside code page 936, so that record cannot be written
    // into a transfer file.
    odd.productName = QStringLiteral("电饭煲\U0001F35A");
    rig.app.AutoSend = false;
    rig.testEnded(numberedProduct(1));
    rig.testEnded(odd);
    rig.testEnded(numberedProduct(3));
    ASSERT_TRUE(rig.settle());

    rig.queue.CmdSend();
    ASSERT_TRUE(rig.settle());
    ASSERT_EQ(rig.client.open().size(), 1);
    // The batch passes over P0002 and sends the records on each side of it; the prompt names the
    // record left out.
    EXPECT_EQ(rig.client.open()[0].productNos(), (QStringList{"P0001", "P0003"}));
    ASSERT_EQ(rig.prompter.shown.size(), 1);
    EXPECT_TRUE(rig.prompter.shown[0].text.contains(QStringLiteral("P0002")));
    ASSERT_TRUE(rig.client.finishOldest(FtpOutcome::Completed));
    ASSERT_TRUE(rig.settle());
    // Only the record that could not be written is left queued after the batch completes.
    EXPECT_EQ(rig.productNos(), QStringList{"P0002"});

    // Sent at once, it is told the same way and stays queued.
    rig.app.AutoSend = true;
    rig.testEnded(odd);
    ASSERT_TRUE(rig.settle());
    // Sent at once, the odd record also starts no upload: the call count is unchanged, and the
    // record is queued a second time.
    EXPECT_EQ(rig.client.calls().size(), 1);
    EXPECT_EQ(rig.productNos(), (QStringList{"P0002", "P0002"}));
    EXPECT_EQ(rig.prompter.shown.size(), 2);
    EXPECT_TRUE(rig.queue.sendEnabled());
}

// A refused connection can end before the worker has reported the upload it belongs to.
TEST(PendingQueue, AnEndThatArrivesBeforeTheUploadIsReportedStillReachesItsRows) {
    QueueRig rig;
    rig.queue.switchTransfer(true);
    // The fake client ends each request as soon as it is handed over, before the worker has
    // reported the upload.
    rig.client.endAtOnce(FtpOutcome::Completed);
    rig.testEnded(numberedProduct(1));
    ASSERT_TRUE(rig.settle());
    // The rows are deleted a little later, so the wait polls the database rather than trusting the
    // first settle.
    ASSERT_TRUE(pumpEventsUntil([&] { return rig.rowsLeft() == 0; }, 10s));
    EXPECT_TRUE(rig.queue.sendEnabled());
    EXPECT_EQ(rig.queue.SendState(), SendIdle);
}

// Told after the poll tick that took the "E" event; the test waits queued for a manual send.
TEST(PendingQueue, SettingsThatNameNoServerStillQueueTheTest) {
    QueueRig rig;
    rig.queue.switchTransfer(true);
    // From here on the server provider throws this error each time the queue asks for a server.
    rig.serverFault = AppError(ErrorNumber::InvalidSetting, QStringLiteral("FTP 端口无效"));
    rig.testEnded(numberedProduct(1));
    // The throw happens during testEnded, but the prompt is shown only once events are processed.
    EXPECT_TRUE(rig.prompter.shown.isEmpty()) << "nothing is shown inside the tick";
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(rig.prompter.texts(), QStringList{QStringLiteral("FTP 端口无效")});
    EXPECT_EQ(rig.rowsLeft(), 1);
    // No server means no request; the row waits for a manual send and the button stays on.
    EXPECT_TRUE(rig.client.calls().isEmpty());
    EXPECT_TRUE(rig.queue.sendEnabled());
}

// Transfer switched off while an upload is under way: whatever its end, the send button stays
// off and no further batch goes; the rows not sent stay queued.
TEST(PendingQueue, TransferSwitchedOffDuringASendStopsItThere) {
    struct Case {
        const char* name;
        bool automatic;
        FtpOutcome outcome;
        QStringList left;
    };
    // A completed manual batch deletes rows 1 to 20 but starts no next batch; a failed automatic
    // send keeps its only row.
    const Case cases[] = {
        {"manual batch completed", false, FtpOutcome::Completed, numbers(21, 45)},
        {"automatic send failed", true, FtpOutcome::Failed, numbers(1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QueueRig rig;
        rig.queue.switchTransfer(true);
        if (c.automatic) {
            rig.testEnded(numberedProduct(1));
        } else {
            rig.queueTests(45);
            rig.queue.CmdSend();
        }
        ASSERT_TRUE(rig.settle());
        ASSERT_EQ(rig.client.open().size(), 1);
        // Turned off while the single request is still open, so the queue sees the end only
        // afterwards.
        rig.queue.switchTransfer(false);
        ASSERT_TRUE(rig.client.finishOldest(c.outcome));
        ASSERT_TRUE(rig.settle());
        // Still the one original call: no further batch went after the end.
        EXPECT_EQ(rig.client.calls().size(), 1);
        EXPECT_FALSE(rig.queue.sendEnabled());
        EXPECT_EQ(rig.queue.SendState(), SendIdle);
        EXPECT_EQ(rig.productNos(), c.left);
    }
}

TEST(PendingQueue, AManualSendThatFindsEveryRowUnderWaySaysSo) {
    QueueRig rig;
    rig.queue.switchTransfer(true);
    rig.queueTests(3);
    rig.queue.CmdSend();
    ASSERT_TRUE(rig.settle());
    ASSERT_EQ(rig.client.open().size(), 1);
    // All three rows are held by the open upload, so this press has nothing to take.
    rig.queue.CmdSend();
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(rig.client.calls().size(), 1);
    // The press starts no request and is answered with a single information prompt.
    ASSERT_EQ(rig.prompter.shown.size(), 1);
    EXPECT_TRUE(rig.prompter.shown[0].text.contains(QStringLiteral("正在发送")))
        << rig.prompter.shown[0].text.toStdString();
    EXPECT_EQ(rig.prompter.shown[0].icon, PromptIcon::Information);
}

// The record whose name the server keeps refusing no longer holds back the records behind it.
TEST(PendingQueue, ANameRefusedThreeTimesIsSetAsideAndTheRestIsSent) {
    QueueRig rig;
    rig.queue.switchTransfer(true);
    rig.queueTests(3);
    const QString refusedName = QStringLiteral("A0120120315P0001.dat");
    // The same remote name is refused with reply code 553 as many times as the queue allows before
    // setting the record aside.
    for (int attempt = 1; attempt <= PendingQueue::kRefusalsBeforeSetAside; ++attempt) {
        rig.queue.CmdSend();
        ASSERT_TRUE(rig.settle());
        ASSERT_EQ(rig.client.open().size(), 1);
        ASSERT_EQ(rig.client.open()[0].remoteName, refusedName);
        ASSERT_TRUE(rig.client.finishOldest(FtpOutcome::Failed, 553));
        ASSERT_TRUE(rig.settle());
    }
    // Among all the prompts, the refused name appears in exactly one.
    EXPECT_EQ(rig.prompter.texts().filter(refusedName).size(), 1)
        << rig.prompter.texts().join('\n').toStdString();

    rig.queue.CmdSend();
    ASSERT_TRUE(rig.settle());
    ASSERT_EQ(rig.client.open().size(), 1);
    // The set-aside P0001 is passed over, so the next batch holds only P0002 and P0003.
    EXPECT_EQ(rig.client.open()[0].productNos(), numbers(2, 3));
    ASSERT_TRUE(rig.client.finishOldest(FtpOutcome::Completed));
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(rig.productNos(), numbers(1, 1)) << "set aside, still queued";
}

// The followed record file cannot be read when a test ends: the test is queued from itself, and
// the file's record of it is passed over when the file is caught up with. A different test of the
// same second, which shares its `mainid`, is queued all the same.
TEST(PendingQueue, ATestQueuedWhileItsRecordFileWasUnreadableIsQueuedOnce) {
    QueueRig rig;
    rig.app.AutoSend = false;
    const QString recordFile = rig.appDir.file(QStringLiteral("saved.mdb"));
    RecordFileStore store;
    // A record file for the pipeline to follow, created before catch-up starts.
    ASSERT_TRUE(store.open(recordFile, rig.appDir.file(QStringLiteral("record.mdb"))));
    rig.queue.switchTransfer(true);
    rig.pipeline.catchUp(recordFile);
    ASSERT_TRUE(rig.settle());

    const TestRecord first = numberedProduct(1);
    store.WriteRecord(first);
    const QString away = recordFile + QStringLiteral(".away");
    // Moving the file away makes the catch-up at the end of the test fail, and that failure is the
    // one prompt expected.
    ASSERT_TRUE(QFile::rename(recordFile, away));
    // The test is queued from the record handed in, not from the file.
    rig.testEnded(first);
    ASSERT_TRUE(rig.settle());
    ASSERT_EQ(rig.prompter.shown.size(), 1) << "the catch-up's failure is told";
    ASSERT_TRUE(QFile::rename(away, recordFile));

    TestRecord sameSecond = numberedProduct(1);
    // Same product and second as the first test, so the same mainid, but a different measurement
    // makes it a different test.
    sameSecond.items[0].measured = QStringLiteral("91mΩ");
    store.WriteRecord(sameSecond);
    rig.testEnded(sameSecond);
    ASSERT_TRUE(rig.settle());
    // The first test is queued once even though the file now holds it, and the second test is
    // queued beside it.
    EXPECT_EQ(rig.productNos(), numbers(1, 1) + numbers(1, 1));
}

// An upload a stop left in doubt is settled before the manual send's first batch; a server that
// answers before the batch is even taken must not leave the send waiting for it.
TEST(PendingQueue, AManualSendGoesOnWhenItsSettlingEndedBeforeItsBatchWasTaken) {
    QueueRig rig;
    rig.queue.switchTransfer(true);
    rig.queueTests(3);
    {
        PendingStore store;
        // Takes the three rows as a batch and notes its upload, leaving it in doubt as a stop
        // would.
        store.open(rig.queueFile(), Defaults::databasePassword());
        PendingBatch inDoubt = store.nextBatch();
        ASSERT_EQ(inDoubt.rowIds.size(), 3);
        store.noteUpload(inDoubt, rig.server);
    }
    // Reopened so the queue loads the upload note written through the other store.
    rig.queue.open();
    // The settling request ends as soon as it is made, possibly before the send has taken its
    // batch.
    rig.client.endAtOnce(FtpOutcome::Completed);
    rig.queue.CmdSend();
    ASSERT_TRUE(rig.settle());
    ASSERT_TRUE(pumpEventsUntil([&] { return rig.rowsLeft() == 0; }, 10s))
        << "the send still waits for its settling";
    EXPECT_TRUE(rig.queue.sendEnabled());
    EXPECT_EQ(rig.queue.SendState(), SendIdle);
    // No prompt: the send continued and emptied the queue with no failure to tell.
    EXPECT_TRUE(rig.prompter.shown.isEmpty()) << rig.prompter.texts().join('\n').toStdString();
}
