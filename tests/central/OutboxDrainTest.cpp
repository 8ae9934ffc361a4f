#include "central/OutboxDrain.h"
#include "CentralServer.h"
#include "TestFixtures.h"
#include "central/CentralSchema.h"
#include "central/CentralWriter.h"
#include "central/Outbox.h"
#include "central/OutboxRecording.h"
#include "central/OutboxSender.h"
#include "central/PgConnection.h"
#include "common/AppError.h"
#include "records/RecordFileStore.h"
#include "settings/Defaults.h"
#include "support/EventPump.h"
#include "support/ShippedAppDir.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr int kRecords = 5;
constexpr int kBatchRows = 2;

TestSnapshot numberedTest(int number) {
    TestSnapshot snapshot = finishedTest();
    snapshot.notes[4] = QStringLiteral("P%1").arg(number);
    return snapshot;
}

// A station with its record file and outbox, and the server it sends to. The outbox and the
// drain are opened again as a restarted program opens them.
class Station {
public:
    Station() { restart(); }

    QString templatePath() const { return appDir_.file(QStringLiteral("record.mdb")); }
    QString outboxPath() const { return appDir_.file(QStringLiteral("outbox.mdb")); }
    QString recordFile() const { return appDir_.file(QStringLiteral("saved.mdb")); }
    CentralServer& server() { return server_; }
    Outbox& outbox() { return *outbox_; }
    OutboxDrain& drain() { return *drain_; }

    void restart() {
        drain_.reset();
        outbox_ =
            std::make_unique<Outbox>(outboxPath(), templatePath(), Defaults::databasePassword());
        drain_ = std::make_unique<OutboxDrain>(server_.settings(), *outbox_, kBatchRows);
    }

    // Stores records as the end-of-test worker does: into the record file, with the outbox's
    // copy around each.
    void storeRecords(int count) {
        OutboxRecording recording(
            outboxPath(), templatePath(), Defaults::databasePassword(), [] {},
            [](const QString& failure) { ADD_FAILURE() << failure.toStdString(); });
        RecordFileStore store;
        ASSERT_TRUE(store.open(recordFile(), templatePath()));
        for (int i = 1; i <= count; ++i) {
            const TestSnapshot snapshot = numberedTest(i);
            recording.store(snapshot, recordFile(), [&] { store.WriteRecord(snapshot); });
        }
    }

    // Sends until the outbox is empty; false when a step fails.
    bool drainAll() {
        for (;;) {
            switch (drain_->sendBatch()) {
            case OutboxDrain::Step::Sent:
                continue;
            case OutboxDrain::Step::Empty:
                return true;
            case OutboxDrain::Step::Failed:
                return false;
            }
        }
    }

    QStringList expectedKeys(int count) const {
        QStringList keys;
        for (int i = 1; i <= count; ++i) {
            keys.append(server_.settings().station + QLatin1Char('|') +
                        QStringLiteral("A0120120315090507P%1").arg(i));
        }
        keys.sort();
        return keys;
    }

private:
    ShippedAppDir appDir_;
    CentralServer server_;
    std::unique_ptr<Outbox> outbox_;
    std::unique_ptr<OutboxDrain> drain_;
};

// What goes wrong between the station and the server while five records drain, two a batch.
// Afterwards the program starts again, the server is up, and the outbox drains to the end.
struct Fault {
    const char* name;
    void (*strike)(Station& station);
};

void serverDownAtStart(Station& station) {
    ASSERT_TRUE(station.server().cluster().stop());
    EXPECT_EQ(station.drain().sendBatch(), OutboxDrain::Step::Failed);
    EXPECT_FALSE(station.drain().status().connected);
    EXPECT_EQ(station.drain().status().waiting, kRecords);
    EXPECT_FALSE(station.drain().status().lastError.isEmpty());
    ASSERT_TRUE(station.server().cluster().start());
}

void serverDownMidDrain(Station& station) {
    ASSERT_EQ(station.drain().sendBatch(), OutboxDrain::Step::Sent);
    EXPECT_TRUE(station.drain().status().connected);
    ASSERT_TRUE(station.server().cluster().stop());
    EXPECT_EQ(station.drain().sendBatch(), OutboxDrain::Step::Failed);
    EXPECT_EQ(station.drain().status().waiting, kRecords - kBatchRows);
    ASSERT_TRUE(station.server().cluster().start());
}

// The server committed a batch; the program was killed before it removed the batch's rows.
void killedAfterCommitBeforeRemoval(Station& station) {
    PgConnection connection(station.server().settings());
    CentralSchema::ensure(connection);
    const OutboxBatch batch = station.outbox().nextBatch(kBatchRows);
    EXPECT_EQ(CentralWriter::insert(connection, station.server().settings().station, batch),
              kBatchRows);
}

// An outbox restored from a copy taken before it drained delivers everything a second time.
void duplicateDelivery(Station& station) {
    const QString copy = station.outboxPath() + QStringLiteral(".copy");
    ASSERT_TRUE(QFile::copy(station.outboxPath(), copy));
    ASSERT_TRUE(station.drainAll());
    ASSERT_EQ(station.server().keys(), station.expectedKeys(kRecords));
    ASSERT_TRUE(QFile::remove(station.outboxPath()));
    ASSERT_TRUE(QFile::rename(copy, station.outboxPath()));
}

const Fault kFaults[] = {
    {"ServerDownAtStart", serverDownAtStart},
    {"ServerDownMidDrain", serverDownMidDrain},
    {"KilledAfterCommitBeforeRemoval", killedAfterCommitBeforeRemoval},
    {"DuplicateDelivery", duplicateDelivery},
};

class OutboxFaultTest : public ::testing::TestWithParam<Fault> {};

TEST_P(OutboxFaultTest, EveryRecordReachesTheServerExactlyOnce) {
    Station station;
    station.storeRecords(kRecords);
    station.restart();
    GetParam().strike(station);
    station.restart();
    ASSERT_TRUE(station.drainAll()) << station.drain().status().lastError.toStdString();
    EXPECT_EQ(station.server().keys(), station.expectedKeys(kRecords));
    EXPECT_EQ(station.outbox().waiting(), 0);
    EXPECT_EQ(station.drain().status(), (CentralStatus{true, 0, QString()}));
}

INSTANTIATE_TEST_SUITE_P(Faults, OutboxFaultTest, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// What a stop between the outbox's copy and the record file leaves, settled at the next start.
struct Interruption {
    const char* name;
    // Leaves the outbox as the stop left it.
    void (*stop)(Station& station, Outbox& outbox, RecordFileStore& store);
    qint64 waitingAfterRecovery;
    qint64 rowsAfterRecovery;
};

const Interruption kInterruptions[] = {
    {"BeforeTheRecordWasWritten",
     [](Station& station, Outbox& outbox, RecordFileStore&) {
         outbox.hold(numberedTest(1), station.recordFile());
     },
     0, 0},
    {"AfterTheRecordWasWritten",
     [](Station& station, Outbox& outbox, RecordFileStore& store) {
         outbox.hold(numberedTest(1), station.recordFile());
         store.WriteRecord(numberedTest(1));
     },
     1, 1},
    // The record file is not readable now: the copy waits, held, for a later start.
    {"WithTheRecordFileUnreadable",
     [](Station& station, Outbox& outbox, RecordFileStore& store) {
         outbox.hold(numberedTest(1), station.recordFile());
         store.WriteRecord(numberedTest(1));
         store.close();
         QFile file(station.recordFile());
         ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
         file.write("not a database any more");
     },
     0, 1},
};

qint64 rowsIn(const QString& outboxPath) {
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"),
                 {outboxPath, QStringLiteral("SELECT count(*) FROM record")});
    sqlite.waitForFinished();
    return sqlite.readAllStandardOutput().trimmed().toLongLong();
}

class OutboxRecoveryTest : public ::testing::TestWithParam<Interruption> {};

TEST_P(OutboxRecoveryTest, ACopyIsSentExactlyWhenItsRecordIsInTheRecordFile) {
    Station station;
    {
        RecordFileStore store;
        ASSERT_TRUE(store.open(station.recordFile(), station.templatePath()));
        GetParam().stop(station, station.outbox(), store);
    }
    station.restart();
    EXPECT_EQ(station.outbox().waiting(), 0);
    station.outbox().recover();
    EXPECT_EQ(station.outbox().waiting(), GetParam().waitingAfterRecovery);
    EXPECT_EQ(rowsIn(station.outboxPath()), GetParam().rowsAfterRecovery);
}

INSTANTIATE_TEST_SUITE_P(Stops, OutboxRecoveryTest, ::testing::ValuesIn(kInterruptions),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OutboxRecordingTest, ARecordThatCouldNotBeStoredLeavesNoCopyAndItsFailureGoesOn) {
    Station station;
    OutboxRecording recording(
        station.outboxPath(), station.templatePath(), Defaults::databasePassword(),
        [] { ADD_FAILURE() << "released a copy of a record that was not stored"; },
        [](const QString& failure) { ADD_FAILURE() << failure.toStdString(); });
    EXPECT_THROW(recording.store(numberedTest(1), station.recordFile(),
                                 [] { throw AppError(ErrorNumber::DatabaseWrite, QString()); }),
                 AppError);
    EXPECT_EQ(rowsIn(station.outboxPath()), 0);
}

// The sender's own thread finds the server down, backs off, and drains once it is up; the
// status reaches the window thread's event loop.
TEST(OutboxSenderTest, DrainsOnItsOwnThreadOnceTheServerComesUp) {
    Station station;
    station.storeRecords(kRecords);
    ASSERT_TRUE(station.server().cluster().stop());
    OutboxSender sender(
        station.server().settings(),
        {station.outboxPath(), station.templatePath(), Defaults::databasePassword()},
        {std::chrono::milliseconds(20), std::chrono::milliseconds(200)});
    CentralStatus last;
    QObject::connect(&sender, &OutboxSender::statusChanged,
                     [&last](const CentralStatus& status) { last = status; });
    sender.start();
    ASSERT_TRUE(
        pumpEventsUntil([&last] { return !last.lastError.isEmpty(); }, std::chrono::seconds(60)));
    EXPECT_FALSE(last.connected);
    EXPECT_EQ(last.waiting, kRecords);
    ASSERT_TRUE(station.server().cluster().start());
    EXPECT_TRUE(pumpEventsUntil([&last] { return last.connected && last.waiting == 0; },
                                std::chrono::seconds(60)))
        << last.line().toStdString();
    EXPECT_EQ(station.server().keys(), station.expectedKeys(kRecords));
}

} // namespace
