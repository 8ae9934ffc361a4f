#include "central/CentralSchema.h"
#include "CentralServer.h"
#include "TestFixtures.h"
#include "central/CentralConnectionTest.h"
#include "central/Outbox.h"
#include "central/OutboxDrain.h"
#include "central/PgConnection.h"
#include "central/PgError.h"
#include "records/RecordFileStore.h"
#include "settings/Defaults.h"
#include "support/ShippedAppDir.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

const QString kSchemaFile = QStringLiteral(CENTRAL_SQL_FILE);

// A role that may only log in, and the settings that reach the server as it.
CentralSettings asStationRole(CentralServer& server) {
    server.cluster().psql(QStringLiteral("CREATE ROLE station LOGIN PASSWORD 'st''ation'"));
    CentralSettings settings = server.settings();
    settings.user = QStringLiteral("station");
    settings.password = QStringLiteral("st'ation");
    return settings;
}

// The README's set-up of a station's role, for the station name the settings carry.
void makeStationRole(CentralServer& server, const CentralSettings& settings) {
    server.query(QStringLiteral("GRANT central_station TO station; "
                                "INSERT INTO station_role (role_name, station) VALUES "
                                "('station', '%1')")
                     .arg(settings.station));
}

// One finished test, sent from a fresh station's outbox as `settings` log in: it lands under the
// station's name.
void sendOneTest(CentralServer& server, const CentralSettings& settings) {
    ShippedAppDir appDir;
    Outbox outbox(appDir.file(QStringLiteral("outbox.mdb")),
                  appDir.file(QStringLiteral("record.mdb")), Defaults::databasePassword());
    outbox.release(outbox.hold(finishedTest(), QString(), QString()));
    OutboxDrain drain(settings, outbox);
    EXPECT_EQ(drain.sendBatch(), OutboxDrain::Step::Sent) << drain.status().lastError.toStdString();
    EXPECT_EQ(server.keys(),
              QStringList{settings.station + QStringLiteral("|A0120120315090507P100")});
}

TEST(CentralSchemaTest, ARoleThatMayNotCreateTheTablesIsToldToAskForTheSchemaFile) {
    CentralServer server;
    const CentralSettings settings = asStationRole(server);
    server.query(QStringLiteral("REVOKE CREATE ON SCHEMA public FROM PUBLIC"));
    PgConnection connection(settings);
    try {
        CentralSchema::ensure(connection);
        FAIL() << "the schema was created by a role without the right";
    } catch (const PgError& error) {
        EXPECT_TRUE(error.description().contains(QStringLiteral("central.sql")))
            << error.description().toStdString();
    }
    EXPECT_EQ(server.query(QStringLiteral("SELECT to_regclass('record') IS NULL")),
              QStringLiteral("t"));
}

// The administrator's file and a station's role, which may only insert and select, are enough
// to send.
TEST(CentralSchemaTest, AnInsertOnlyRoleSendsIntoTheSchemaMadeByTheAdministratorsFile) {
    CentralServer server;
    const CentralSettings settings = asStationRole(server);
    ASSERT_TRUE(server.cluster().psqlFile(kSchemaFile, QStringLiteral("central")));
    makeStationRole(server, settings);
    sendOneTest(server, settings);
}

// A role that may create tables but not roles still makes the schema itself and sends into it as
// the table's owner; the station roles wait for the administrator's run of the file.
TEST(CentralSchemaTest, ARoleThatMayCreateTablesButNotRolesMakesTheSchemaAndSends) {
    CentralServer server;
    server.query(QStringLiteral("CREATE ROLE maker LOGIN PASSWORD 'made'; "
                                "GRANT CREATE ON SCHEMA public TO maker"));
    CentralSettings settings = server.settings();
    settings.user = QStringLiteral("maker");
    settings.password = QStringLiteral("made");
    sendOneTest(server, settings);
    EXPECT_EQ(server.query(QStringLiteral("SELECT tableowner || '|' || rowsecurity::text FROM "
                                          "pg_tables WHERE tablename = 'record'")),
              QStringLiteral("maker|true"));
    EXPECT_EQ(server.query(QStringLiteral("SELECT version FROM schema_version")),
              QString::number(CentralSchema::kVersion));
}

// A database of the schema's first version kept one record per station and `mainid`. Brought up
// to date by a station, it keeps its rows and takes a second, different record of that `mainid`.
TEST(CentralSchemaTest, AFirstVersionDatabaseIsUpgradedAndKeepsItsRows) {
    CentralServer server;
    ASSERT_TRUE(server.cluster().psqlFile(kSchemaFile, QStringLiteral("central")));
    server.query(
        QStringLiteral(
            "ALTER TABLE record DROP CONSTRAINT record_station_mainid_digest; "
            "ALTER TABLE record DROP COLUMN digest; "
            "ALTER TABLE record ADD CONSTRAINT record_station_mainid UNIQUE (station, mainid); "
            "UPDATE schema_version SET version = 1; "
            "INSERT INTO record (station, mainid) VALUES ('%1', 'A0120120315090507P100')")
            .arg(server.settings().station));
    ShippedAppDir appDir;
    Outbox outbox(appDir.file(QStringLiteral("outbox.mdb")),
                  appDir.file(QStringLiteral("record.mdb")), Defaults::databasePassword());
    TestRecord sameSecond = finishedTest();
    sameSecond.items[0].measured = QStringLiteral("91mΩ");
    outbox.release(outbox.hold(sameSecond, QString(), QString()));
    OutboxDrain drain(server.settings(), outbox);
    EXPECT_EQ(drain.sendBatch(), OutboxDrain::Step::Sent) << drain.status().lastError.toStdString();
    EXPECT_EQ(server.query(QStringLiteral("SELECT version FROM schema_version")),
              QString::number(CentralSchema::kVersion));
    EXPECT_EQ(server.query(QStringLiteral(
                  "SELECT count(*) FROM record WHERE mainid = 'A0120120315090507P100'")),
              QStringLiteral("2"));
}

TEST(CentralSchemaTest, ASchemaNewerThanTheProgramIsLeftAlone) {
    CentralServer server;
    PgConnection connection(server.settings());
    CentralSchema::ensure(connection);
    server.query(QStringLiteral("UPDATE schema_version SET version = 99"));
    try {
        CentralSchema::ensure(connection);
        FAIL() << "a newer schema was taken";
    } catch (const PgError& error) {
        EXPECT_TRUE(error.description().contains(QStringLiteral("99")));
    }
}

TEST(CentralSchemaTest, TheConnectionTestTellsSuccessAndARefusedPassword) {
    CentralServer server;
    const CentralConnectionTest::Outcome good = CentralConnectionTest::run(server.settings());
    EXPECT_TRUE(good.connected) << good.text.toStdString();
    CentralSettings wrong = server.settings();
    wrong.password = QStringLiteral("not it");
    const CentralConnectionTest::Outcome refused = CentralConnectionTest::run(wrong);
    EXPECT_FALSE(refused.connected);
    EXPECT_TRUE(refused.text.contains(QStringLiteral("password authentication failed")))
        << refused.text.toStdString();
    EXPECT_FALSE(refused.text.contains(QStringLiteral("not it")));
    CentralSettings tls = server.settings();
    tls.sslmode = QStringLiteral("require");
    EXPECT_FALSE(CentralConnectionTest::run(tls).connected);
}

// Every column of a record arrives as the record file holds it, read back by sqlite3 and psql;
// quotes, backslashes and braces are only text.
TEST(CentralSchemaTest, TheServerRowEqualsTheRecordFileRowColumnByColumn) {
    CentralServer server(QStringLiteral("线'1; DROP TABLE record"));
    ShippedAppDir appDir;
    Outbox outbox(appDir.file(QStringLiteral("outbox.mdb")),
                  appDir.file(QStringLiteral("record.mdb")), Defaults::databasePassword());
    TestRecord test = finishedTest();
    test.productName = QStringLiteral("O'Brien \"电饭煲\" \\{a,b}");
    const QString recordFile = appDir.file(QStringLiteral("saved.mdb"));
    RecordFileStore store;
    ASSERT_TRUE(store.open(recordFile, appDir.file(QStringLiteral("record.mdb"))));
    store.WriteRecord(test);
    outbox.release(outbox.hold(test, recordFile, QString()));
    OutboxDrain drain(server.settings(), outbox);
    ASSERT_EQ(drain.sendBatch(), OutboxDrain::Step::Sent) << drain.status().lastError.toStdString();

    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"),
                 {QStringLiteral("-separator"), QStringLiteral("|"),
                  appDir.file(QStringLiteral("outbox.mdb")),
                  QStringLiteral("SELECT name, type FROM pragma_table_info('record') "
                                 "WHERE cid < 66 ORDER BY cid")});
    ASSERT_TRUE(sqlite.waitForFinished());
    QStringList columns;
    for (const QString& line :
         QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed().split(QLatin1Char('\n'))) {
        const QStringList parts = line.split(QLatin1Char('|'));
        columns.append(parts[1] == QLatin1String("BOOLEAN") ? parts[0] + QStringLiteral("::int")
                                                            : parts[0]);
    }
    ASSERT_EQ(columns.size(), 66);
    const QString onServer =
        server.query(QStringLiteral("SELECT ") + columns.join(QLatin1Char(',')) +
                     QStringLiteral(" FROM record"));
    QProcess file;
    file.start(QStringLiteral("sqlite3"),
               {QStringLiteral("-separator"), QStringLiteral("|"), recordFile,
                QStringLiteral("SELECT ") +
                    QStringList(columns)
                        .replaceInStrings(QStringLiteral("::int"), QString())
                        .join(QLatin1Char(',')) +
                    QStringLiteral(" FROM record")});
    ASSERT_TRUE(file.waitForFinished());
    EXPECT_EQ(onServer, QString::fromUtf8(file.readAllStandardOutput()).trimmed());
    EXPECT_TRUE(onServer.contains(QStringLiteral("O'Brien \"电饭煲\" \\{a,b}")));
    EXPECT_EQ(server.query(QStringLiteral("SELECT station FROM record")),
              QStringLiteral("线'1; DROP TABLE record"));
}

} // namespace
