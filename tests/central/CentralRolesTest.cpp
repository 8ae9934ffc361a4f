#include "CentralServer.h"
#include "TestFixtures.h"
#include "central/Outbox.h"
#include "central/OutboxDrain.h"
#include "central/PgConnection.h"
#include "central/PgError.h"
#include "settings/Defaults.h"
#include "support/ShippedAppDir.h"

#include <gtest/gtest.h>

namespace {

// The factory's set-up as the README gives it: the administrator's file, two stations' roles and
// a reader, and one record of station 2 already on the server.
class CentralRolesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.setUpFactory());
        server_.query(QStringLiteral("INSERT INTO record (station, mainid) VALUES ('线2', 'A02')"));
        ASSERT_EQ(rows(), QStringLiteral("线2|A02|f"));
    }

    CentralSettings as(const QString& role, const QString& password,
                       const QString& station = QStringLiteral("线1")) const {
        CentralSettings settings = server_.settings();
        settings.user = role;
        settings.password = password;
        settings.station = station;
        return settings;
    }

    // Read back by psql as the superuser, whom no policy binds.
    QString rows() const {
        return server_.query(
            QStringLiteral("SELECT station, mainid, allpass FROM record ORDER BY id"));
    }

    CentralServer server_;
};

struct StatementCase {
    const char* name;
    const char* role;
    const char* password;
    const char* sql;
};

// Every statement is refused, and the table is as it was.
TEST_F(CentralRolesTest, AStationWritesOnlyItsOwnRowsAndTheReaderOnlyReads) {
    const StatementCase cases[] = {
        {"station 1 inserts for station 2", "line1", "one",
         "INSERT INTO record (station, mainid, allpass) VALUES ('线2', 'A03', true)"},
        {"station 1 updates", "line1", "one", "UPDATE record SET allpass = true"},
        {"station 1 deletes", "line1", "one", "DELETE FROM record"},
        {"station 1 truncates", "line1", "one", "TRUNCATE record"},
        {"station 1 takes station 2's name", "line1", "one",
         "UPDATE station_role SET station = '线2' WHERE role_name = 'line1'"},
        {"station 1 adds a name", "line1", "one",
         "INSERT INTO station_role (role_name, station) VALUES ('line1x', '线2')"},
        {"the reader inserts", "reader", "read",
         "INSERT INTO record (station, mainid) VALUES ('线2', 'A03')"},
        {"the reader updates", "reader", "read", "UPDATE record SET allpass = true"},
        {"the reader deletes", "reader", "read", "DELETE FROM record"},
    };
    for (const StatementCase& c : cases) {
        SCOPED_TRACE(c.name);
        PgConnection connection(as(QString::fromUtf8(c.role), QString::fromUtf8(c.password)));
        EXPECT_THROW(connection.exec(QString::fromUtf8(c.sql)), PgError);
        EXPECT_EQ(rows(), QStringLiteral("线2|A02|f"));
        EXPECT_EQ(server_.query(QStringLiteral("SELECT role_name || '|' || station FROM "
                                               "station_role ORDER BY 1")),
                  QStringLiteral("line1|线1\nline2|线2"));
    }
}

TEST_F(CentralRolesTest, AStationInsertsUnderItsOwnNameAndTheReaderSeesEveryStation) {
    PgConnection station(as(QStringLiteral("line1"), QStringLiteral("one")));
    station.exec(QStringLiteral("INSERT INTO record (station, mainid) VALUES ('线1', 'A01')"));
    EXPECT_EQ(rows(), QStringLiteral("线2|A02|f\n线1|A01|f"));
    PgConnection reader(as(QStringLiteral("reader"), QStringLiteral("read")));
    EXPECT_EQ(reader.exec(QStringLiteral("SELECT count(*) FROM record")).text(0, 0),
              QStringLiteral("2"));
}

// The program sends through its own role. A station whose settings name another station has
// its records refused: they wait in the outbox, neither stored under that name nor set aside,
// and the status line tells why until the administrator mends the set-up.
TEST_F(CentralRolesTest, TheSenderStoresOnlyUnderTheStationItsRoleBelongsTo) {
    const struct {
        const char* name;
        const char* station;
        OutboxDrain::Step step;
        qint64 waiting;
        const char* rows;
    } cases[] = {
        {"own name", "线1", OutboxDrain::Step::Sent, 0, "线2|A02|f\n线1|A0120120315090507P100|f"},
        {"another station's name", "线2", OutboxDrain::Step::Failed, 1, "线2|A02|f"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server_.query(QStringLiteral("DELETE FROM record WHERE mainid <> 'A02'"));
        ShippedAppDir appDir;
        Outbox outbox(appDir.file(QStringLiteral("outbox.mdb")),
                      appDir.file(QStringLiteral("record.mdb")), Defaults::databasePassword());
        const CentralSettings settings =
            as(QStringLiteral("line1"), QStringLiteral("one"), QString::fromUtf8(c.station));
        outbox.release(outbox.hold(finishedTest(), QString(), settings.station));
        OutboxDrain drain(settings, outbox);
        EXPECT_EQ(drain.sendBatch(), c.step) << drain.status().lastError.toStdString();
        EXPECT_EQ(drain.status().waiting, c.waiting);
        EXPECT_EQ(drain.status().setAside, 0);
        EXPECT_EQ(drain.status().lastError.contains(QStringLiteral("row-level security")),
                  c.step == OutboxDrain::Step::Failed)
            << drain.status().lastError.toStdString();
        EXPECT_EQ(rows(), QString::fromUtf8(c.rows));
    }
}

// A renamed station keeps sending its backlog under the name it was stored with, once its role
// is given the new name beside the old.
TEST_F(CentralRolesTest, ARoleMayBeGivenTheOldAndTheNewNameOfItsStation) {
    server_.query(
        QStringLiteral("INSERT INTO station_role (role_name, station) VALUES ('line1', '线1B')"));
    PgConnection station(as(QStringLiteral("line1"), QStringLiteral("one")));
    station.exec(QStringLiteral(
        "INSERT INTO record (station, mainid) VALUES ('线1', 'A01'), ('线1B', 'A04')"));
    EXPECT_EQ(rows(), QStringLiteral("线2|A02|f\n线1|A01|f\n线1B|A04|f"));
}

// A station registers a key, and writes the head of a seal chain, only under its own name, and
// changes no other station's; the reader only reads them.
TEST_F(CentralRolesTest, AStationRegistersOnlyItsOwnKeyAndChainHeads) {
    server_.query(QStringLiteral(
        "INSERT INTO station_key (station, public_key) VALUES ('线2', decode(repeat('22', 32), "
        "'hex')); INSERT INTO seal_head (station, chain, station_key, first_row, older_rows, "
        "sealed, last_row, last_seal, signature) VALUES ('线2', 'c2', decode(repeat('22', 32), "
        "'hex'), 1, 0, 1, 1, '\\x00', '\\x00')"));
    const auto keysAndHeads = [this] {
        return server_.query(QStringLiteral(
            "SELECT station || '|' || encode(public_key, 'hex') FROM station_key UNION ALL "
            "SELECT station || '|' || chain || '|' || sealed FROM seal_head ORDER BY 1"));
    };
    const QString before = keysAndHeads();
    const StatementCase cases[] = {
        {"station 1 registers a key for station 2", "line1", "one",
         "INSERT INTO station_key (station, public_key) VALUES ('线2', decode(repeat('11', 32), "
         "'hex'))"},
        {"station 1 replaces station 2's key", "line1", "one",
         "UPDATE station_key SET public_key = decode(repeat('11', 32), 'hex')"},
        {"station 1 removes station 2's key", "line1", "one", "DELETE FROM station_key"},
        {"station 1 writes a head for station 2", "line1", "one",
         "INSERT INTO seal_head (station, chain, station_key, first_row, older_rows, sealed, "
         "last_row, last_seal, signature) VALUES ('线2', 'c3', '\\x11', 1, 0, 1, 1, '\\x00', "
         "'\\x00')"},
        {"station 1 moves station 2's head", "line1", "one", "UPDATE seal_head SET sealed = 9"},
        {"station 1 removes station 2's head", "line1", "one", "DELETE FROM seal_head"},
        {"the reader registers a key", "reader", "read",
         "INSERT INTO station_key (station, public_key) VALUES ('线2', decode(repeat('11', 32), "
         "'hex'))"},
    };
    for (const StatementCase& c : cases) {
        SCOPED_TRACE(c.name);
        PgConnection connection(as(QString::fromUtf8(c.role), QString::fromUtf8(c.password)));
        const QString sql = QString::fromUtf8(c.sql);
        if (sql.startsWith(QLatin1String("INSERT"))) {
            EXPECT_THROW(connection.exec(sql), PgError);
        } else {
            // Refused outright where the role has no such right; where it has, the policies hide
            // every other station's row from it.
            try {
                EXPECT_EQ(connection.exec(sql).affected(), 0);
            } catch (const PgError& refused) {
                EXPECT_TRUE(refused.permissionDenied()) << refused.description().toStdString();
            }
        }
        EXPECT_EQ(keysAndHeads(), before);
    }
    PgConnection own(as(QStringLiteral("line1"), QStringLiteral("one")));
    own.exec(QStringLiteral("INSERT INTO station_key (station, public_key) VALUES ('线1', "
                            "decode(repeat('11', 32), 'hex'))"));
    EXPECT_EQ(server_.query(QStringLiteral("SELECT count(*) FROM station_key WHERE station = "
                                           "'线1'")),
              QStringLiteral("1"));
}

} // namespace
