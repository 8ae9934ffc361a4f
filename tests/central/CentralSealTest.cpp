#include "CentralServer.h"
#include "OlderOutbox.h"
#include "OutboxEmptying.h"
#include "TestFixtures.h"
#include "central/Outbox.h"
#include "central/OutboxDrain.h"
#include "central/OutboxRecording.h"
#include "records/RecordFileStore.h"
#include "settings/Defaults.h"
#include "support/BuiltFiles.h"
#include "support/ShippedAppDir.h"
#include "support/SqliteReadBack.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// Records sealed by the program's own record store reach a real central database through the
// outbox with their seals; the server's rows are then changed behind the stations' backs with
// psql as its superuser, and the real tester-verify, reading as a read-only role whose password
// comes from a password file, finds and names every change.

namespace {

// The mainid of a station's n-th test: one test a minute.
QString mainidOf(int n) {
    return atClock(finishedTest(), QStringLiteral("09:%1:00").arg(n, 2, 10, QLatin1Char('0')))
        .mainId;
}

TestRecord numberedTest(int n) {
    TestRecord test =
        atClock(finishedTest(), QStringLiteral("09:%1:00").arg(n, 2, 10, QLatin1Char('0')));
    test.items[0].measured = QStringLiteral("%1mΩ").arg(80 + n);
    return test;
}

struct Checked {
    int exitCode = -1;
    QString out;
    QString err;
};

// A station as the end-of-test worker and the sender run it: each test into its record file,
// sealed with the station key, its outbox copy held around the write and released with the seal;
// the drain registers the station key on the server.
class SealedStation {
public:
    SealedStation(CentralSettings settings, QString keyPath)
        : settings_(std::move(settings)), keyPath_(std::move(keyPath)) {
        restart();
    }

    QString templatePath() const { return appDir_.file(QStringLiteral("record.mdb")); }
    QString outboxPath() const { return appDir_.file(QStringLiteral("outbox.mdb")); }
    QString recordFile(const QString& name = QStringLiteral("saved.mdb")) const {
        return appDir_.file(name);
    }
    OutboxDrain& drain() { return *drain_; }

    // The outbox and the sender opened again, as a restarted program opens them.
    void restart() {
        drain_.reset();
        outbox_ =
            std::make_unique<Outbox>(outboxPath(), templatePath(), Defaults::databasePassword());
        useKey(keyPath_);
    }

    // The station's key is now the one at `keyPath`, as after the key file was replaced; the
    // sender starts again with it.
    void useKey(const QString& keyPath) {
        keyPath_ = keyPath;
        drain_ = std::make_unique<OutboxDrain>(settings_, *outbox_);
        drain_->setStationKey(StationKey(keyPath_).publicKey());
    }

    void store(int from, int count, const QString& file = QStringLiteral("saved.mdb")) {
        OutboxRecording recording(outboxPath(), templatePath(), Defaults::databasePassword(),
                                  settings_.station, [] {});
        RecordFileStore store(keyPath_);
        ASSERT_TRUE(store.open(recordFile(file), templatePath()));
        for (int n = from; n < from + count; ++n) {
            ASSERT_EQ(recording.hold(numberedTest(n), recordFile(file)), QString());
            const SealLink seal = store.WriteRecord(numberedTest(n));
            ASSERT_EQ(recording.settle(true, seal), QString());
        }
    }

    // Test `n` stored as a stop between the record write and the release leaves it: its copy
    // held, without the seal its store gave back.
    void storeAndStop(int n) {
        OutboxRecording recording(outboxPath(), templatePath(), Defaults::databasePassword(),
                                  settings_.station, [] {});
        RecordFileStore store(keyPath_);
        ASSERT_TRUE(store.open(recordFile(), templatePath()));
        ASSERT_EQ(recording.hold(numberedTest(n), recordFile()), QString());
        store.WriteRecord(numberedTest(n));
    }

    // Test `n` stored while its outbox copy could not be written at all.
    void storeWithoutCopy(int n) {
        RecordFileStore store(keyPath_);
        ASSERT_TRUE(store.open(recordFile(), templatePath()));
        store.WriteRecord(numberedTest(n));
    }

    bool drainAll() { return OutboxEmptying::drainAll(*drain_); }

private:
    ShippedAppDir appDir_;
    CentralSettings settings_;
    QString keyPath_;
    std::unique_ptr<Outbox> outbox_;
    std::unique_ptr<OutboxDrain> drain_;
};

// The factory's set-up: the administrator's file, two stations' roles and a read-only role whose
// password is in a password file.
class CentralSealTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.setUpFactory());
        QFile passwords(keys_.filePath(QStringLiteral("pgpass")));
        ASSERT_TRUE(passwords.open(QIODevice::WriteOnly));
        passwords.write(QStringLiteral("127.0.0.1:%1:central:reader:read\n")
                            .arg(server_.cluster().port())
                            .toUtf8());
        passwords.close();
        passwords.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }

    CentralSettings as(const QString& role, const QString& password, const QString& station) const {
        CentralSettings settings = server_.settings();
        settings.user = role;
        settings.password = password;
        settings.station = station;
        return settings;
    }

    QString keyPath(const QString& name) const {
        return keys_.filePath(name + QStringLiteral("/station.key"));
    }

    QString connInfo() const {
        return QStringLiteral("host=127.0.0.1 port=%1 dbname=central user=reader sslmode=disable")
            .arg(server_.settings().port);
    }

    // The real tester-verify, reading the server as the reader.
    Checked verifyCentral(const QStringList& more = {}) const {
        return run(QStringList{QStringLiteral("--central"), connInfo()} + more);
    }

    Checked run(const QStringList& arguments) const {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PGPASSFILE"), keys_.filePath(QStringLiteral("pgpass")));
        environment.remove(QStringLiteral("PGPASSWORD"));
        process.setProcessEnvironment(environment);
        process.start(BuiltFiles::program(QStringLiteral("tester-verify")), arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromLocal8Bit(process.readAllStandardOutput()),
                QString::fromLocal8Bit(process.readAllStandardError())};
    }

    QTemporaryDir keys_;
    CentralServer server_;
};

TEST_F(CentralSealTest, RecordsArriveWithTheirSealsAndTheServersChainsVerify) {
    SealedStation one(as(QStringLiteral("line1"), QStringLiteral("one"), QStringLiteral("线1")),
                      keyPath(QStringLiteral("one")));
    SealedStation two(as(QStringLiteral("line2"), QStringLiteral("two"), QStringLiteral("线2")),
                      keyPath(QStringLiteral("two")));
    one.store(1, 4);
    two.store(1, 3);
    ASSERT_TRUE(one.drainAll()) << one.drain().status().lastError.toStdString();
    ASSERT_TRUE(two.drainAll()) << two.drain().status().lastError.toStdString();

    EXPECT_EQ(server_.query(QStringLiteral(
                  "SELECT station || '|' || count(seal) || '|' || max(seal_seq) || '|' || "
                  "count(DISTINCT seal_chain) FROM record GROUP BY station ORDER BY station")),
              QStringLiteral("线1|4|4|1\n线2|3|3|1"));
    EXPECT_EQ(server_.query(QStringLiteral("SELECT station || '|' || sealed FROM seal_head ORDER "
                                           "BY station")),
              QStringLiteral("线1|4\n线2|3"));
    const Checked checked = verifyCentral();
    EXPECT_EQ(checked.exitCode, 0) << checked.out.toStdString() << checked.err.toStdString();
    EXPECT_TRUE(checked.out.contains(QStringLiteral("station 线1: intact\n")));
    EXPECT_TRUE(checked.out.contains(QStringLiteral(": intact: 4 records sealed")))
        << checked.out.toStdString();
    EXPECT_TRUE(checked.out.contains(QStringLiteral(": intact: 3 records sealed")))
        << checked.out.toStdString();

    const Checked onlyTwo = verifyCentral({QStringLiteral("--station"), QStringLiteral("线2")});
    EXPECT_EQ(onlyTwo.exitCode, 0);
    EXPECT_FALSE(onlyTwo.out.contains(QStringLiteral("线1")));
}

// A copy that missed the seal its store gave back, settled at the next start or caught up from
// the record file, reads its seal from the file, so the server's chain holds every record.
TEST_F(CentralSealTest, CopiesSettledLaterOrCaughtUpCarryTheirSealsFromTheRecordFile) {
    SealedStation one(as(QStringLiteral("line1"), QStringLiteral("one"), QStringLiteral("线1")),
                      keyPath(QStringLiteral("one")));
    one.store(1, 1);
    one.storeAndStop(2);
    one.storeWithoutCopy(3);
    one.store(4, 1);
    one.restart();
    OutboxRecording(one.outboxPath(), one.templatePath(), Defaults::databasePassword(),
                    QStringLiteral("线1"), [] {})
        .recover();
    ASSERT_TRUE(one.drainAll()) << one.drain().status().lastError.toStdString();

    EXPECT_EQ(server_.query(QStringLiteral("SELECT string_agg(seal_seq::text, ',' ORDER BY "
                                           "seal_seq) FROM record WHERE seal IS NOT NULL")),
              QStringLiteral("1,2,3,4"));
    EXPECT_EQ(server_.query(QStringLiteral("SELECT sealed FROM seal_head")), QStringLiteral("4"));
    const Checked checked = verifyCentral();
    EXPECT_EQ(checked.exitCode, 0) << checked.out.toStdString() << checked.err.toStdString();
    EXPECT_TRUE(checked.out.contains(QStringLiteral(": intact: 4 records sealed")))
        << checked.out.toStdString();
}

struct Tampering {
    const char* name;
    const char* sql;
    // What tester-verify says of station 线1, whose tests 1 to 4 the server holds.
    const char* told;
};

// Each change is made on the state the stations left, and undone before the next.
TEST_F(CentralSealTest, EveryChangeOnTheServerIsFoundAndNamed) {
    SealedStation one(as(QStringLiteral("line1"), QStringLiteral("one"), QStringLiteral("线1")),
                      keyPath(QStringLiteral("one")));
    SealedStation two(as(QStringLiteral("line2"), QStringLiteral("two"), QStringLiteral("线2")),
                      keyPath(QStringLiteral("two")));
    one.store(1, 4);
    two.store(1, 2);
    ASSERT_TRUE(one.drainAll()) << one.drain().status().lastError.toStdString();
    ASSERT_TRUE(two.drainAll()) << two.drain().status().lastError.toStdString();
    server_.query(QStringLiteral("CREATE TABLE record_kept AS SELECT * FROM record; "
                                 "CREATE TABLE seal_head_kept AS SELECT * FROM seal_head"));
    const Tampering cases[] = {
        {"a verdict changed", "UPDATE record SET allpass = NOT allpass WHERE mainid = '<2>'",
         "changed: seal 2, mainid <2>\n"},
        {"a reading changed", "UPDATE record SET measured1 = '1mΩ' WHERE mainid = '<3>'",
         "changed: seal 3, mainid <3>\n"},
        {"a record deleted", "DELETE FROM record WHERE mainid = '<2>'",
         "missing: 1 sealed records from seal 2, after mainid <1>\n"},
        {"the newest record deleted", "DELETE FROM record WHERE mainid = '<4>'",
         "missing: the last 1 sealed records, after seal 3, mainid <3>\n"},
        {"a seal copied from another record",
         "UPDATE record SET seal = (SELECT seal FROM record WHERE mainid = '<3>' AND station = "
         "'线1') WHERE mainid = '<2>'",
         "changed: seal 2, mainid <2>\n"},
        {"the head replaced with another station's signature",
         "UPDATE seal_head h SET station_key = o.station_key, signature = o.signature FROM "
         "seal_head o WHERE h.station = '线1' AND o.station = '线2'",
         "head: it is signed with a key the station never registered\n"},
        {"the head's signature replaced with another station's, its key kept",
         "UPDATE seal_head h SET signature = o.signature FROM seal_head o WHERE h.station = "
         "'线1' AND o.station = '线2'",
         "head: its signature does not hold\n"},
    };
    // Station 2's tests carry the same mainids: the changes name station 1's rows.
    const auto named = [](const char* text) {
        QString named = QString::fromUtf8(text).replace(QStringLiteral("WHERE mainid ="),
                                                        QStringLiteral("WHERE station = '线1' "
                                                                       "AND mainid ="));
        for (int n = 1; n <= 4; ++n) {
            named.replace(QStringLiteral("<%1>").arg(n), mainidOf(n));
        }
        return named;
    };
    for (const Tampering& c : cases) {
        SCOPED_TRACE(c.name);
        server_.query(QStringLiteral("DELETE FROM record; INSERT INTO record SELECT * FROM "
                                     "record_kept; DELETE FROM seal_head; INSERT INTO seal_head "
                                     "SELECT * FROM seal_head_kept"));
        ASSERT_EQ(verifyCentral().exitCode, 0);
        server_.query(named(c.sql));
        const Checked checked = verifyCentral();
        EXPECT_EQ(checked.exitCode, 1) << checked.out.toStdString() << checked.err.toStdString();
        EXPECT_TRUE(checked.out.contains(QStringLiteral("station 线1: NOT intact\n")))
            << checked.out.toStdString();
        EXPECT_TRUE(checked.out.contains(named(c.told))) << checked.out.toStdString();
        EXPECT_TRUE(checked.out.contains(QStringLiteral("station 线2: intact\n")))
            << checked.out.toStdString();
    }
}

// A record file put back to an earlier copy and written on keeps its chain's name and numbers:
// the server, which holds the records of both, shows two records under one number.
TEST_F(CentralSealTest, ARecordFilePutBackToAnEarlierStateShowsOnTheServer) {
    SealedStation one(as(QStringLiteral("line1"), QStringLiteral("one"), QStringLiteral("线1")),
                      keyPath(QStringLiteral("one")));
    one.store(1, 2);
    const QString earlier = one.recordFile() + QStringLiteral(".earlier");
    ASSERT_TRUE(QFile::copy(one.recordFile(), earlier));
    one.store(3, 2);
    ASSERT_TRUE(QFile::remove(one.recordFile()));
    ASSERT_TRUE(QFile::rename(earlier, one.recordFile()));
    one.store(5, 1);
    ASSERT_TRUE(one.drainAll()) << one.drain().status().lastError.toStdString();

    const Checked checked = verifyCentral();
    EXPECT_EQ(checked.exitCode, 1) << checked.out.toStdString();
    EXPECT_TRUE(checked.out.contains(
        QStringLiteral("forked: seal 3, mainid %1 is a second record").arg(mainidOf(5))))
        << checked.out.toStdString();
}

// The station's key on the server changes only with the operator's confirmation; until then the
// records wait in the outbox. The key it replaces stays, so the chain whose newest head it signed
// still verifies beside the one the new key signs now.
TEST_F(CentralSealTest, AnotherKeyIsRegisteredOnlyOnceTheOperatorConfirmsIt) {
    SealedStation one(as(QStringLiteral("line1"), QStringLiteral("one"), QStringLiteral("线1")),
                      keyPath(QStringLiteral("old")));
    one.store(1, 2);
    one.store(9, 1, QStringLiteral("second.mdb"));
    ASSERT_TRUE(one.drainAll()) << one.drain().status().lastError.toStdString();
    EXPECT_FALSE(one.drain().takeKeyDiffers());
    ASSERT_EQ(server_.query(QStringLiteral("SELECT count(*) FROM station_key")),
              QStringLiteral("1"));

    one.useKey(keyPath(QStringLiteral("new")));
    one.store(3, 2);
    EXPECT_FALSE(one.drainAll());
    const std::optional<QString> told = one.drain().takeKeyDiffers();
    ASSERT_TRUE(told);
    EXPECT_TRUE(told->contains(QStringLiteral("工位“线1”的签名公钥与本机的不同")))
        << told->toStdString();
    EXPECT_FALSE(one.drainAll());
    EXPECT_FALSE(one.drain().takeKeyDiffers()) << "told once";
    EXPECT_EQ(server_.query(QStringLiteral("SELECT count(*) FROM record")), QStringLiteral("3"));
    EXPECT_EQ(SqliteReadBack::records(one.outboxPath()), 2);

    one.drain().confirmKeyChange();
    ASSERT_TRUE(one.drainAll()) << one.drain().status().lastError.toStdString();
    EXPECT_EQ(server_.query(QStringLiteral("SELECT count(*) FROM record")), QStringLiteral("5"));
    EXPECT_EQ(server_.query(QStringLiteral("SELECT count(*) FROM station_key WHERE station = "
                                           "'线1'")),
              QStringLiteral("2"));
    const Checked checked = verifyCentral();
    EXPECT_EQ(checked.exitCode, 0) << checked.out.toStdString() << checked.err.toStdString();
    EXPECT_TRUE(checked.out.contains(QStringLiteral(": intact: 4 records sealed")))
        << checked.out.toStdString();
    EXPECT_TRUE(checked.out.contains(QStringLiteral(": intact: 1 records sealed")))
        << checked.out.toStdString();
}

// A row an older program left in its outbox has no seal: the outbox gains the seal's columns
// when opened, the row still goes, and the server's check counts it apart, not as changed.
TEST_F(CentralSealTest, AnOlderOutboxRowGoesWithoutASealAndIsCountedAsUnsealed) {
    SealedStation one(as(QStringLiteral("line1"), QStringLiteral("one"), QStringLiteral("线1")),
                      keyPath(QStringLiteral("one")));
    {
        Outbox older(one.outboxPath(), one.templatePath(), Defaults::databasePassword());
        older.release(older.hold(numberedTest(1), QString(), QStringLiteral("线1")));
    }
    ASSERT_TRUE(OlderOutbox::cutAfter(one.outboxPath(), QStringLiteral("outbox_station")));
    ASSERT_EQ(
        SqliteReadBack::lines(one.outboxPath(),
                              QStringLiteral("SELECT count(*) FROM pragma_table_info('record')")),
        QStringList{QStringLiteral("70")});
    one.restart();
    one.store(2, 2);
    ASSERT_TRUE(one.drainAll()) << one.drain().status().lastError.toStdString();

    EXPECT_EQ(server_.query(QStringLiteral("SELECT count(*) || '|' || count(seal) FROM record")),
              QStringLiteral("3|2"));
    const Checked checked = verifyCentral();
    EXPECT_EQ(checked.exitCode, 0) << checked.out.toStdString() << checked.err.toStdString();
    EXPECT_TRUE(checked.out.contains(QStringLiteral("station 线1: intact\n")))
        << checked.out.toStdString();
    EXPECT_TRUE(checked.out.contains(QStringLiteral("1 records without a seal")))
        << checked.out.toStdString();
}

// A password on the command line is there for every user of the machine to see: it is refused
// before anything is sent, and never repeated.
TEST_F(CentralSealTest, APasswordInTheConnectionStringIsRefusedAndNotRepeated) {
    const Checked refused =
        run({QStringLiteral("--central"), connInfo() + QStringLiteral(" password=pw-7c1f")});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(refused.out.isEmpty()) << refused.out.toStdString();
    EXPECT_TRUE(refused.err.contains(QStringLiteral("PGPASSFILE"))) << refused.err.toStdString();
    EXPECT_FALSE(refused.err.contains(QStringLiteral("pw-7c1f"))) << refused.err.toStdString();
    const Checked uri = run({QStringLiteral("--central"),
                             QStringLiteral("postgresql://reader:pw-7c1f@127.0.0.1:%1/central")
                                 .arg(server_.settings().port)});
    EXPECT_EQ(uri.exitCode, 2);
    EXPECT_FALSE(uri.err.contains(QStringLiteral("pw-7c1f"))) << uri.err.toStdString();
}

} // namespace
