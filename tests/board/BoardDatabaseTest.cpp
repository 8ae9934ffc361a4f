// The board's side of the central database on a real cluster: the notification of a stored
// record, the heartbeat and who may write it, and the floor's figures against a small factory
// whose first-pass yield is worked out by hand from the statistics window's definitions.
#include "CentralServer.h"
#include "board/BoardQueries.h"
#include "central/PgConnection.h"
#include "central/PgError.h"
#include "central/StationHeartbeat.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {
// Matches the "20261214" strings written by the tests, so the floor's day is the day every record
// but one was stored on.
const QDate kToday(2026, 12, 14);

class BoardDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            server.cluster().psqlFile(QStringLiteral(CENTRAL_SQL_FILE), QStringLiteral("central")));
    }
    // The password "pw" matches the one each CREATE ROLE in the tests sets, so a role made there
    // can log in with these settings.
    CentralSettings as(const QString& role) const {
        CentralSettings settings = server.settings();
        settings.user = role;
        settings.password = QStringLiteral("pw");
        return settings;
    }
    void insert(const QString& station, const QString& date, const QString& time,
                const QString& barcode, const QString& productno, bool pass) {
        // The mainid joins station, date, time, barcode and product number; line1 at 08:00:00 with
        // barcode A and product 1 gives "line12026121408:00:001". allpass and pass1 both take the
        // verdict, and kind1 is always 3.
        server.query(QStringLiteral("INSERT INTO record (station, mainid, testdate, testtime, "
                                    "productbarcode, productno, allpass, kind1, pass1) VALUES "
                                    "('%1', '%2%3%4%5%6', '%2', '%3', '%4', '%5', %6, 3, %6)")
                         .arg(station, date, time, barcode, productno,
                              pass ? QStringLiteral("true") : QStringLiteral("false")));
    }
    // Gives an empty object when no tile has the station, so the checks that follow read zeros and
    // fail rather than crash.
    static QJsonObject tileOf(const QJsonArray& tiles, const QString& station) {
        for (const QJsonValue& tile : tiles) {
            if (tile.toObject().value(QStringLiteral("station")).toString() == station) {
                return tile.toObject();
            }
        }
        return {};
    }

    CentralServer server;
};
} // namespace

// The notification is the board's only news of a record: it carries the new row's id.
TEST_F(BoardDatabase, AStoredRecordIsNotifiedWithItsId) {
    PgConnection listener(server.settings());
    // Listening starts before the insert, so the notification that the insert raises cannot be
    // missed.
    listener.exec(QStringLiteral("LISTEN record_stored"));
    insert(QStringLiteral("line1"), QStringLiteral("20261214"), QStringLiteral("08:00:00"),
           QStringLiteral("A"), QString(), true);
    const QString id = server.query(QStringLiteral("SELECT max(id) FROM record"));
    std::vector<QByteArray> payloads;
    // Waits at most 100 rounds of 100 ms, about ten seconds, and stops at the first batch that
    // holds anything.
    for (int tries = 0; payloads.empty() && tries < 100; ++tries) {
        payloads = listener.waitForNotifications(100);
    }
    // Exactly one payload: a single insert must notify once, not once per column or statement.
    ASSERT_EQ(payloads.size(), 1u);
    EXPECT_EQ(QString::fromUtf8(payloads[0]), id);
}

// A station's role writes its own heartbeat only; the board's read-only role reads every one and
// writes none.
TEST_F(BoardDatabase, AStationBeatsAsItselfAndTheReaderOnlyReads) {
    server.query(QStringLiteral("CREATE ROLE line1 LOGIN PASSWORD 'pw' IN ROLE central_station; "
                                "INSERT INTO station_role VALUES ('line1', 'line1'); "
                                "CREATE ROLE board LOGIN PASSWORD 'pw' IN ROLE central_reader"));
    CentralSettings line1 = as(QStringLiteral("line1"));
    line1.station = QStringLiteral("line1");
    StationHeartbeat beat(line1, QStringLiteral("1.0-test"));
    beat.setLineState(QStringLiteral("测试仪 Com1 已连接"));
    const auto start = StationHeartbeat::Clock::now();
    // The first beat is due at once and stores 3 waiting. The beat a second later is refused, and
    // the one a full period later stores 5, the figure the status row must show.
    ASSERT_TRUE(beat.beatIfDue(3, start));
    EXPECT_FALSE(beat.beatIfDue(4, start + std::chrono::seconds(1))) << "a beat before it is due";
    EXPECT_TRUE(beat.beatIfDue(5, start + StationHeartbeat::kPeriod));
    EXPECT_EQ(server.query(QStringLiteral("SELECT station || '|' || outbox_waiting || '|' || "
                                          "line_state || '|' || program_version FROM "
                                          "station_status")),
              QStringLiteral("line1|5|测试仪 Com1 已连接|1.0-test"));

    // Keeps line1's login but claims to be line2; station_role ties the role line1 only to the
    // station line1.
    CentralSettings impostor = line1;
    impostor.station = QStringLiteral("line2");
    StationHeartbeat other(impostor, QStringLiteral("1.0-test"));
    EXPECT_FALSE(other.beatIfDue(0)) << "a station wrote another station's heartbeat";

    PgConnection reader(as(QStringLiteral("board")));
    // One row only, so the impostor's refused beat left nothing behind.
    EXPECT_EQ(BoardQueries::heartbeats(reader).size(), 1);
    try {
        reader.exec(QStringLiteral("UPDATE station_status SET outbox_waiting = 0"));
        ADD_FAILURE() << "the reader wrote a heartbeat";
    } catch (const PgError& error) {
        EXPECT_TRUE(error.permissionDenied()) << error.description().toStdString();
    }
}

// Products by barcode, or by product number without one; a product's first test is its earliest
// anywhere, a failure before a pass in the same second; it counts on the station of that test.
TEST_F(BoardDatabase, TheFloorCountsFirstPassesAsTheStatisticsWindowDoes) {
    const QString today = QStringLiteral("20261214");
    insert(QStringLiteral("line1"), today, QStringLiteral("08:00:00"), QStringLiteral("A"),
           QStringLiteral("1"), false);
    insert(QStringLiteral("line1"), today, QStringLiteral("08:05:00"), QStringLiteral("A"),
           QStringLiteral("1"), true);
    insert(QStringLiteral("line1"), today, QStringLiteral("09:00:00"), QStringLiteral("B"),
           QStringLiteral("2"), true);
    insert(QStringLiteral("line2"), QStringLiteral("20261213"), QStringLiteral("17:00:00"),
           QStringLiteral("C"), QStringLiteral("3"), true);
    insert(QStringLiteral("line1"), today, QStringLiteral("09:30:00"), QStringLiteral("C"),
           QStringLiteral("3"), true);
    insert(QStringLiteral("line2"), today, QStringLiteral("10:00:00"), QString(),
           QStringLiteral("N1"), true);
    insert(QStringLiteral("line2"), today, QStringLiteral("11:00:00"), QStringLiteral("E"),
           QStringLiteral("5"), false);
    insert(QStringLiteral("line1"), today, QStringLiteral("12:00:00"), QStringLiteral("E"),
           QStringLiteral("5"), true);
    insert(QStringLiteral("line1"), today, QStringLiteral("13:00:00"), QStringLiteral("F"),
           QStringLiteral("6"), true);
    insert(QStringLiteral("line1"), today, QStringLiteral("13:00:00"), QStringLiteral("F"),
           QStringLiteral("6"), false);
    for (const char* time : {"14:00:00", "14:01:00", "14:02:00"}) {
        insert(QStringLiteral("line3"), today, QString::fromLatin1(time), QStringLiteral("G"),
               QStringLiteral("7"), false);
    }
    PgConnection db(server.settings());
    const QJsonArray tiles = BoardQueries::floorTiles(db, kToday);
    // One tile for each station with a test today. C's test on line2 was yesterday, and line2
    // counts only its N1 and E tests.
    ASSERT_EQ(tiles.size(), 3);
    struct Expected {
        const char* station;
        int tests, failed, products, firstPass, failStreak;
    };
    // line1 has 7 tests, two of them failed (A at 08:00 and F at 13:00). Its products are A, B and
    // F: C was first tested yesterday and E first on line2. Only B passed first, because A failed
    // first and F's failure counts before its pass in the same second. line2 counts N1, a product
    // known by number alone, and E, which failed there first. line3 tests G three times, and each
    // fails.
    for (const Expected& e : {Expected{"line1", 7, 2, 3, 1, 1}, Expected{"line2", 2, 1, 2, 1, 1},
                              Expected{"line3", 3, 3, 1, 0, 3}}) {
        const QJsonObject tile = tileOf(tiles, QString::fromLatin1(e.station));
        EXPECT_EQ(tile.value(QStringLiteral("tests")).toInt(), e.tests) << e.station;
        EXPECT_EQ(tile.value(QStringLiteral("failed")).toInt(), e.failed) << e.station;
        EXPECT_EQ(tile.value(QStringLiteral("products")).toInt(), e.products) << e.station;
        EXPECT_EQ(tile.value(QStringLiteral("firstPass")).toInt(), e.firstPass) << e.station;
        EXPECT_EQ(tile.value(QStringLiteral("failStreak")).toInt(), e.failStreak) << e.station;
    }
    const QJsonObject failure =
        tileOf(tiles, QStringLiteral("line1")).value(QStringLiteral("lastFailure")).toObject();
    EXPECT_EQ(failure.value(QStringLiteral("barcode")).toString(), QStringLiteral("F"));
    // This is the name the board gives kind 3, the only kind insert stores.
    EXPECT_EQ(failure.value(QStringLiteral("failed")).toString(), QStringLiteral("耐压"));
    // Naming stations narrows the tiles to those stations.
    EXPECT_EQ(BoardQueries::floorTiles(db, kToday, {QStringLiteral("line2")}).size(), 1);
}
