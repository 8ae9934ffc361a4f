#include "central/OutboxDrain.h"
#include "CentralServer.h"
#include "OlderOutbox.h"
#include "OutboxEmptying.h"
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

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr int kRecords = 5;
constexpr int kBatchRows = 2;

const QString kSchemaFile = QStringLiteral(CENTRAL_SQL_FILE);

TestRecord numberedTest(int number) {
    TestRecord snapshot = finishedTest();
    snapshot.productNo = QStringLiteral("P%1").arg(number);
    return keyed(snapshot);
}

// The same test as numberedTest(number) by its `mainid`, with another reading: a second test
// ended within the same second.
TestRecord otherTestOfTheSameSecond(int number) {
    TestRecord snapshot = numberedTest(number);
    snapshot.items[0].measured = QStringLiteral("91mΩ");
    return snapshot;
}

QString mainIdOf(int number) {
    return QStringLiteral("A0120120315090507P%1").arg(number);
}

// Runs SQL on a file through the sqlite3 program; the rows one a line, fields split by "|".
QString sqlite(const QString& path, const QString& sql) {
    QProcess process;
    process.start(QStringLiteral("sqlite3"), {path, sql});
    if (!process.waitForFinished() || process.exitCode() != 0) {
        ADD_FAILURE() << "sqlite3 " << sql.toStdString() << ": "
                      << process.readAllStandardError().toStdString();
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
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
        std::vector<TestRecord> tests;
        for (int i = 1; i <= count; ++i) {
            tests.push_back(numberedTest(i));
        }
        storeTests(tests);
    }

    void storeTests(const std::vector<TestRecord>& tests) {
        OutboxRecording recording(outboxPath(), templatePath(), Defaults::databasePassword(),
                                  server_.settings().station, [] {});
        RecordFileStore store;
        ASSERT_TRUE(store.open(recordFile(), templatePath()));
        for (const TestRecord& snapshot : tests) {
            ASSERT_EQ(recording.hold(snapshot, recordFile()), QString());
            const SealLink seal = store.WriteRecord(snapshot);
            ASSERT_EQ(recording.settle(true, seal), QString());
        }
    }

    bool drainAll() { return OutboxEmptying::drainAll(*drain_); }

    QStringList expectedKeys(int count) const {
        QStringList keys;
        for (int i = 1; i <= count; ++i) {
            keys.append(server_.settings().station + QLatin1Char('|') + mainIdOf(i));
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
    EXPECT_TRUE(
        CentralWriter::insert(connection, station.server().settings().station, batch).empty());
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
    EXPECT_EQ(station.drain().status(),
              (CentralStatus{true, 0, QString(), 0, QStringLiteral("未加密")}));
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
         outbox.hold(numberedTest(1), station.recordFile(), QString());
     },
     0, 0},
    {"AfterTheRecordWasWritten",
     [](Station& station, Outbox& outbox, RecordFileStore& store) {
         outbox.hold(numberedTest(1), station.recordFile(), QString());
         store.WriteRecord(numberedTest(1));
     },
     1, 1},
    // Found by the record itself, not by being the file's last record.
    {"AfterTheRecordAndAnotherWereWritten",
     [](Station& station, Outbox& outbox, RecordFileStore& store) {
         outbox.hold(numberedTest(1), station.recordFile(), QString());
         store.WriteRecord(numberedTest(1));
         store.WriteRecord(numberedTest(2));
     },
     1, 1},
    // The file holds another test of the same second, not this one.
    {"WithOnlyAnotherRecordOfItsMainIdWritten",
     [](Station& station, Outbox& outbox, RecordFileStore& store) {
         store.WriteRecord(otherTestOfTheSameSecond(1));
         outbox.hold(numberedTest(1), station.recordFile(), QString());
     },
     0, 0},
    // The record file is not readable now: the copy waits, held, for a later start.
    {"WithTheRecordFileUnreadable",
     [](Station& station, Outbox& outbox, RecordFileStore& store) {
         outbox.hold(numberedTest(1), station.recordFile(), QString());
         store.WriteRecord(numberedTest(1));
         store.close();
         QFile file(station.recordFile());
         ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
         file.write("not a database any more");
     },
     0, 1},
};

qint64 rowsIn(const QString& outboxPath) {
    return sqlite(outboxPath, QStringLiteral("SELECT count(*) FROM record")).toLongLong();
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

TEST(OutboxRecordingTest, ARecordThatCouldNotBeStoredLeavesNoCopy) {
    Station station;
    OutboxRecording recording(
        station.outboxPath(), station.templatePath(), Defaults::databasePassword(), QString(),
        [] { ADD_FAILURE() << "released a copy of a record that was not stored"; });
    ASSERT_EQ(recording.hold(numberedTest(1), station.recordFile()), QString());
    EXPECT_EQ(rowsIn(station.outboxPath()), 1);
    EXPECT_EQ(recording.settle(false), QString());
    EXPECT_EQ(rowsIn(station.outboxPath()), 0);
}

// A record file on a drive that is not mounted at the next start is simply not there; its copy
// may be the only one the server will ever get, so it stays held, the operator is told, and it
// is sent once the drive is back.
TEST(OutboxRecordingTest, ACopyWhoseRecordFileIsOnADriveNotMountedStaysHeldAndIsTold) {
    Station station;
    QTemporaryDir mountPoint;
    const QString drive = mountPoint.filePath(QStringLiteral("share"));
    ASSERT_TRUE(QDir().mkpath(drive));
    const QString recordFile = drive + QStringLiteral("/saved.mdb");
    {
        RecordFileStore store;
        ASSERT_TRUE(store.open(recordFile, station.templatePath()));
        station.outbox().hold(numberedTest(1), recordFile, QString());
        store.WriteRecord(numberedTest(1));
    }
    const QString unmounted = mountPoint.filePath(QStringLiteral("share.away"));
    ASSERT_TRUE(QDir().rename(drive, unmounted));
    station.restart();

    QStringList told;
    const auto recoverAsAtStart = [&] {
        const QString failure = OutboxRecording(station.outboxPath(), station.templatePath(),
                                                Defaults::databasePassword(), QString(), [] {})
                                    .recover();
        if (!failure.isEmpty()) {
            told.append(failure);
        }
    };
    recoverAsAtStart();
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.front().contains(QStringLiteral("1 条记录的记录文件现在不能读取")))
        << told.front().toStdString();
    EXPECT_EQ(station.outbox().waiting(), 0);
    EXPECT_EQ(rowsIn(station.outboxPath()), 1);

    ASSERT_TRUE(QDir().rename(unmounted, drive));
    told.clear();
    recoverAsAtStart();
    EXPECT_TRUE(told.isEmpty());
    EXPECT_EQ(station.outbox().waiting(), 1);
    ASSERT_TRUE(station.drainAll());
    EXPECT_EQ(station.server().keys(), station.expectedKeys(1));
}

// Two different tests that share a `mainid` both reach the server, and an outbox restored from a
// copy taken before it drained adds nothing to either.
TEST(CentralKeyTest, TwoRecordsWithOneMainIdAreBothKeptAndARepeatAddsNothing) {
    Station station;
    station.storeTests({numberedTest(1), otherTestOfTheSameSecond(1)});
    const QString copy = station.outboxPath() + QStringLiteral(".copy");
    ASSERT_TRUE(QFile::copy(station.outboxPath(), copy));
    station.restart();
    ASSERT_TRUE(station.drainAll()) << station.drain().status().lastError.toStdString();
    const QString twoRecords = QStringLiteral("2|2");
    const QString counted = QStringLiteral(
        "SELECT count(*) || '|' || count(DISTINCT digest) FROM record WHERE mainid = '%1'");
    EXPECT_EQ(station.server().query(counted.arg(mainIdOf(1))), twoRecords);
    EXPECT_EQ(sqlite(station.outboxPath(), QStringLiteral("SELECT count(*) FROM record")),
              QStringLiteral("0"));

    ASSERT_TRUE(QFile::remove(station.outboxPath()));
    ASSERT_TRUE(QFile::rename(copy, station.outboxPath()));
    station.restart();
    ASSERT_TRUE(station.drainAll()) << station.drain().status().lastError.toStdString();
    EXPECT_EQ(station.server().query(counted.arg(mainIdOf(1))), twoRecords);
}

// An outbox of an older program lacks the digest, station and seal columns: it gains them when
// opened,
// and its waiting rows go under the station now set, each with its record's digest.
TEST(CentralKeyTest, AnOlderOutboxGainsItsColumnsAndItsRowsAreSentWithTheirDigests) {
    Station station;
    station.storeTests({numberedTest(1), otherTestOfTheSameSecond(1)});
    station.restart();
    ASSERT_TRUE(OlderOutbox::cutAfter(station.outboxPath(), QStringLiteral("outbox_recordfile")));
    ASSERT_EQ(sqlite(station.outboxPath(),
                     QStringLiteral("SELECT count(*) FROM pragma_table_info('record')")),
              QStringLiteral("68"));
    station.restart();
    station.outbox().release(station.outbox().hold(numberedTest(2), QString(), QString()));
    ASSERT_TRUE(station.drainAll()) << station.drain().status().lastError.toStdString();
    EXPECT_EQ(station.server().query(QStringLiteral(
                  "SELECT count(DISTINCT digest) FROM record WHERE length(digest) = 64")),
              QStringLiteral("3"));
    EXPECT_EQ(station.server().keys(), station.expectedKeys(1) + station.expectedKeys(2));
}

// A record goes under the station name in force when it was stored: a station renamed later does
// not carry its backlog over to its new name.
TEST(CentralKeyTest, ARecordGoesUnderTheStationNameItWasStoredUnder) {
    Station station;
    station.storeRecords(1);
    CentralSettings renamed = station.server().settings();
    renamed.station = QStringLiteral("线9");
    OutboxDrain drain(renamed, station.outbox());
    ASSERT_EQ(drain.sendBatch(), OutboxDrain::Step::Sent) << drain.status().lastError.toStdString();
    EXPECT_EQ(station.server().keys(), station.expectedKeys(1));
}

// A record the server will not hold, second of three: what the server is made to do, and what
// the record carries.
struct Refusal {
    const char* name;
    const char* serverSql;
    QString barcode;
};

const Refusal kRefusals[] = {
    // A noisy scanner line: text parameters end at a NUL byte.
    {"NulByteFromAScanner", "", QStringLiteral("BC") + QChar(0) + QStringLiteral("123")},
    {"ValueTheServerRejects",
     "ALTER TABLE record ADD CONSTRAINT barcode_checked CHECK (productbarcode <> 'REFUSED')",
     QStringLiteral("REFUSED")},
    {"RowTheServerDropsInSilence",
     "CREATE FUNCTION drop_some() RETURNS trigger AS $$ BEGIN IF NEW.productbarcode = 'DROPPED' "
     "THEN RETURN NULL; END IF; RETURN NEW; END $$ LANGUAGE plpgsql; "
     "CREATE TRIGGER drop_some BEFORE INSERT ON record FOR EACH ROW EXECUTE FUNCTION drop_some()",
     QStringLiteral("DROPPED")},
};

class OutboxRefusalTest : public ::testing::TestWithParam<Refusal> {};

TEST_P(OutboxRefusalTest, TheRecordIsSetAsideAndToldOnceAndTheRestGoesOn) {
    Station station;
    ASSERT_TRUE(station.server().cluster().psqlFile(kSchemaFile, QStringLiteral("central")));
    if (*GetParam().serverSql != '\0') {
        station.server().query(QString::fromUtf8(GetParam().serverSql));
    }
    TestRecord refused = numberedTest(2);
    refused.productBarcode = GetParam().barcode;
    station.storeTests({numberedTest(1), refused, numberedTest(3)});
    station.restart();

    ASSERT_TRUE(station.drainAll()) << station.drain().status().lastError.toStdString();
    const QString station1 = station.server().settings().station + QLatin1Char('|');
    EXPECT_EQ(station.server().keys(),
              (QStringList{station1 + mainIdOf(1), station1 + mainIdOf(3)}));
    const QStringList told = station.drain().takeSetAside();
    ASSERT_EQ(told.size(), 1) << told.join(u'\n').toStdString();
    EXPECT_TRUE(told.first().contains(mainIdOf(2))) << told.first().toStdString();
    EXPECT_EQ(station.drain().status().setAside, 1);
    EXPECT_EQ(station.drain().status().waiting, 0);

    EXPECT_EQ(station.drain().sendBatch(), OutboxDrain::Step::Empty);
    EXPECT_TRUE(station.drain().takeSetAside().isEmpty());
    EXPECT_EQ(sqlite(station.outboxPath(), QStringLiteral("SELECT mainid FROM record")),
              mainIdOf(2));
}

INSTANTIATE_TEST_SUITE_P(Refusals, OutboxRefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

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
