#include "QuickFtpTimeouts.h"
#include "TestFixtures.h"
#include "common/AppState.h"
#include "common/CodePage936.h"
#include "platform/OrderedJobRunner.h"
#include "records/EndOfTestPipeline.h"
#include "settings/Defaults.h"
#include "support/EventPump.h"
#include "support/FtpServerProcess.h"
#include "support/RecordingPrompter.h"
#include "support/ShippedAppDir.h"
#include "support/SilentListener.h"
#include "support/SqliteReadBack.h"
#include "transfer/CurlFtpClient.h"
#include "transfer/PendingQueue.h"
#include "transfer/PendingStore.h"
#include "transfer/TransferFiles.h"
#include "transfer/TransferKey.h"
#include "transfer/UploadJournal.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const QString kUnreachable = QStringLiteral("连接失败，请检查网络连接！");
const QString kSendFailed = QStringLiteral("数据发送失败，请检查网络连接！");

FtpServer serverAt(quint16 port, const QString& password) {
    return {QStringLiteral("127.0.0.1"), port, QStringLiteral("station"), password, false, {}};
}

// The pending queue of a data folder (a fresh one unless given) sending through the real client
// to `server`.
struct ServerRig {
    explicit ServerRig(const FtpServer& to, const QString& folder = QString()) : server(to) {
        app.AppDir = folder.isEmpty() ? appDir.path() : folder;
        app.FTPen = true;
        app.AutoSend = false;
        queue.open();
        queue.switchTransfer(true);
        pipeline.setSteps({&queue});
    }

    // A test ended, handed to the queue as the end-of-test pipeline hands it.
    void testEnded(const TestRecord& test) { pipeline.run(endedTest(test)); }

    void queueTests(int count) {
        for (int i = 1; i <= count; ++i) {
            TestRecord test = finishedTest();
            test.productNo = QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0'));
            testEnded(keyed(test));
        }
        worker.waitForIdle(QDeadlineTimer(20s));
    }

    // The send has ended, one way or the other.
    bool sendEnded() {
        return pumpEventsUntil(
            [&] {
                QCoreApplication::processEvents();
                return !worker.busy() && (!prompter.shown.isEmpty() || rows() == 0);
            },
            60s);
    }

    qsizetype rows() const {
        return SqliteReadBack::records(app.AppDir + QStringLiteral("sendtmp.mdb"));
    }

    ShippedAppDir appDir;
    AppState app;
    // Jobs of the worker hand files to the client, so it outlives the worker.
    CurlFtpClient client{quickTimeouts()};
    OrderedJobRunner worker;
    RecordingPrompter prompter;
    FtpServer server;
    PendingQueue queue{app, worker, client, prompter, [this] { return server; }};
    EndOfTestPipeline pipeline{worker};
};

} // namespace

TEST(PendingQueueWithServer, EveryFaultOfTheServerLeavesTheQueueWhole) {
    FtpServerProcess writable;
    FtpServerProcess readOnly(FtpServerProcess::Access::ReadOnly);
    SilentListener silent;
    ASSERT_NE(writable.port(), 0);
    ASSERT_NE(readOnly.port(), 0);
    ASSERT_NE(silent.port(), 0);
    struct Case {
        const char* name;
        FtpServer server;
        QString told;
    };
    const Case cases[] = {
        {"no server", serverAt(SilentListener::closedPort(), writable.password()), kUnreachable},
        {"wrong password (530)", serverAt(writable.port(), QStringLiteral("wrong-4471")),
         kSendFailed},
        {"read-only folder (550)", serverAt(readOnly.port(), readOnly.password()), kSendFailed},
        {"server that never answers", serverAt(silent.port(), writable.password()), kSendFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerRig rig(c.server);
        rig.queueTests(3);
        rig.queue.CmdSend();
        ASSERT_TRUE(rig.sendEnded());
        EXPECT_EQ(rig.prompter.texts(), QStringList{c.told});
        EXPECT_EQ(rig.rows(), 3);
    }
    EXPECT_TRUE(writable.fileNames().isEmpty());
    EXPECT_TRUE(readOnly.fileNames().isEmpty());
}

TEST(PendingQueueWithServer, ABatchLeavesTheQueueOnlyOnceTheServerHasIt) {
    FtpServerProcess server;
    ASSERT_NE(server.port(), 0);
    ServerRig rig(serverAt(server.port(), server.password()));
    rig.queueTests(45);
    rig.queue.CmdSend();
    // Stopped as soon as the first batch has arrived whole: what was under way then is lost on
    // the way, and must stay queued. A half-sent file keeps its temporary name.
    ASSERT_TRUE(pumpEventsUntil(
        [&] { return server.fileNames().contains(QStringLiteral("A0120120315P0001.dat")); }, 60s));
    server.stop();
    ASSERT_TRUE(rig.sendEnded());
    ASSERT_EQ(server.fileNames().filter(QRegularExpression(QStringLiteral("\\.dat$"))),
              QStringList{QStringLiteral("A0120120315P0001.dat")});
    // The server may stop between renaming the first file and saying so: that batch then stays
    // queued, in doubt, until the next send asks the server (see the cut-short tests below).
    const int left = rig.rows();
    EXPECT_TRUE(left == 25 || left == 45) << left;
    ASSERT_EQ(rig.prompter.shown.size(), 1);
    EXPECT_TRUE(rig.prompter.shown[0].text == kUnreachable ||
                rig.prompter.shown[0].text == kSendFailed)
        << rig.prompter.shown[0].text.toStdString();

    const QString text = CodePage936::decode(TransferFiles::ScrambleTransferFile(
        server.fileContent(QStringLiteral("A0120120315P0001.dat")), TransferKey::defaultKey()));
    EXPECT_EQ(text.count(QStringLiteral("产品编号:")), 20);
}

// The run ends while a server keeps the upload waiting: the rows stay queued, and the next run
// sends them.
TEST(PendingQueueWithServer, RowsInFlightWhenTheRunEndsAreSentByTheNextRun) {
    SilentListener silent;
    FtpServerProcess server;
    ASSERT_NE(silent.port(), 0);
    ASSERT_NE(server.port(), 0);
    ShippedAppDir folder;
    {
        ServerRig ending(serverAt(silent.port(), server.password()), folder.path());
        ending.queueTests(3);
        ending.queue.CmdSend();
        ASSERT_TRUE(ending.worker.waitForIdle(QDeadlineTimer(20s)).isEmpty());
        ASSERT_EQ(ending.queue.SendState(), SendManual) << "the upload is under way";
    }
    ServerRig next(serverAt(server.port(), server.password()), folder.path());
    EXPECT_EQ(next.rows(), 3);
    next.queue.CmdSend();
    ASSERT_TRUE(next.sendEnded());
    EXPECT_TRUE(next.prompter.shown.isEmpty()) << next.prompter.texts().join('\n').toStdString();
    EXPECT_EQ(next.rows(), 0);
    EXPECT_EQ(server.fileNames().size(), 1);
}

namespace {

// Where a stop caught an upload: what the journal says and what the server holds.
struct InterruptedUpload {
    const char* name;
    bool renameAllowed;
    // The whole file under its temporary name, under its real name, or neither.
    bool temporaryOnServer;
    bool realOnServer;
};

void PrintTo(const InterruptedUpload& c, std::ostream* os) {
    *os << c.name;
}

class UploadStoppedAt : public testing::TestWithParam<InterruptedUpload> {};

// Three tests queued and taken as one batch whose upload a stop interrupted, as the stop left it.
void leaveInterruptedUpload(const InterruptedUpload& stop, const QString& folder,
                            const FtpServerProcess& server) {
    {
        ServerRig first(serverAt(server.port(), server.password()), folder);
        first.queueTests(3);
    }
    PendingStore store;
    store.open(folder + QStringLiteral("sendtmp.mdb"), Defaults::databasePassword());
    PendingBatch batch = store.nextBatch();
    ASSERT_EQ(batch.rowIds.size(), 3);
    store.noteUpload(batch, serverAt(server.port(), server.password()));
    if (stop.renameAllowed) {
        ASSERT_TRUE(UploadJournal::allowRenameIn(folder + QStringLiteral("sendtmp.mdb"),
                                                 Defaults::databasePassword(),
                                                 batch.temporaryName));
    }
    const QByteArray content =
        TransferFiles::ScrambleTransferFile(batch.text, TransferKey::defaultKey());
    const auto place = [&](const QString& name, const QByteArray& bytes) {
        QFile file(server.folder() + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    if (stop.temporaryOnServer) {
        // Whole once the rename was allowed, else the part that had arrived.
        place(batch.temporaryName, stop.renameAllowed ? content : content.left(7));
    }
    if (stop.realOnServer) {
        place(batch.remoteName, content);
    }
}

// A manual send of the next run leaves the queue and its upload notes empty and the batch's three
// tests on `server` once: one file, nothing half-sent beside it.
void sendAndExpectTheBatchOnce(ServerRig& next, const FtpServerProcess& server,
                               const QString& folder) {
    next.queue.CmdSend();
    ASSERT_TRUE(next.sendEnded());
    ASSERT_TRUE(next.worker.waitForIdle(QDeadlineTimer(20s)).isEmpty());
    EXPECT_EQ(next.rows(), 0);
    EXPECT_EQ(SqliteReadBack::lines(folder + QStringLiteral("sendtmp.mdb"),
                                    QStringLiteral("SELECT count(*) FROM uploading")),
              QStringList{QStringLiteral("0")});
    const QStringList names = server.fileNames();
    ASSERT_EQ(names.size(), 1) << names.join(' ').toStdString();
    EXPECT_TRUE(names[0].endsWith(QStringLiteral(".dat"))) << names[0].toStdString();
    const QString text = CodePage936::decode(TransferFiles::ScrambleTransferFile(
        server.fileContent(names[0]), TransferKey::defaultKey()));
    EXPECT_EQ(text.count(QStringLiteral("产品编号:")), 3);
}

} // namespace

// Whatever step a stop interrupted, the next run leaves the three tests on the server once and
// nothing half-sent there, and the queue empty.
TEST_P(UploadStoppedAt, TheNextRunSendsTheBatchOnce) {
    FtpServerProcess server;
    ASSERT_NE(server.port(), 0);
    ShippedAppDir folder;
    leaveInterruptedUpload(GetParam(), folder.path(), server);

    ServerRig next(serverAt(server.port(), server.password()), folder.path());
    sendAndExpectTheBatchOnce(next, server, folder.path());
    for (const RecordingPrompter::Shown& shown : next.prompter.shown) {
        EXPECT_EQ(shown.icon, PromptIcon::Information) << shown.text.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Stops, UploadStoppedAt,
    testing::Values(InterruptedUpload{"BeforeTheTransfer", false, false, false},
                    InterruptedUpload{"DuringTheTransfer", false, true, false},
                    InterruptedUpload{"BeforeTheRename", true, true, false},
                    InterruptedUpload{"AfterTheRename", true, false, true}),
    [](const testing::TestParamInfo<InterruptedUpload>& info) { return info.param.name; });

// Only the server an upload went to can tell whether it landed: after the settings name another
// server, the batch goes to that one, never counted as landed on a server nobody asked.
TEST(PendingQueueWithServer, AnUploadCutShortOnAServerNoLongerSetGoesToTheServerNowSet) {
    FtpServerProcess before;
    FtpServerProcess now;
    ASSERT_NE(before.port(), 0);
    ASSERT_NE(now.port(), 0);
    ShippedAppDir folder;
    leaveInterruptedUpload({"AfterTheRename", true, false, true}, folder.path(), before);

    ServerRig next(serverAt(now.port(), now.password()), folder.path());
    sendAndExpectTheBatchOnce(next, now, folder.path());
}

// The server set again in another spelling is the same server: a batch that landed there before
// a stop is settled there, never sent a second time under a "_2" name.
TEST(PendingQueueWithServer, AnUploadCutShortIsSettledOnItsServerHoweverTheAddressIsWritten) {
    for (const char* written : {"ftp://127.0.0.1", "FTP://127.0.0.1/"}) {
        SCOPED_TRACE(written);
        FtpServerProcess server;
        ASSERT_NE(server.port(), 0);
        ShippedAppDir folder;
        leaveInterruptedUpload({"AfterTheRename", true, false, true}, folder.path(), server);
        FtpServer typed = serverAt(server.port(), server.password());
        typed.address = QString::fromLatin1(written);
        ServerRig next(typed, folder.path());
        sendAndExpectTheBatchOnce(next, server, folder.path());
    }
}

// A product number of any length reaches the server under a name it takes.
TEST(PendingQueueWithServer, AVeryLongProductNumberLandsUnderANameTheServerTakes) {
    FtpServerProcess server;
    ASSERT_NE(server.port(), 0);
    ServerRig rig(serverAt(server.port(), server.password()));
    TestRecord test = finishedTest();
    test.productNo = QStringLiteral("P") + QString(299, QLatin1Char('7'));
    rig.testEnded(keyed(test));
    ASSERT_TRUE(rig.worker.waitForIdle(QDeadlineTimer(20s)).isEmpty());
    rig.queue.CmdSend();
    ASSERT_TRUE(rig.sendEnded());
    EXPECT_EQ(rig.rows(), 0) << rig.prompter.texts().join('\n').toStdString();
    const QStringList names = server.fileNames();
    ASSERT_EQ(names.size(), 1);
    EXPECT_EQ(names[0],
              QStringLiteral("P") + QString(195, QLatin1Char('7')) + QStringLiteral(".dat"));
}
