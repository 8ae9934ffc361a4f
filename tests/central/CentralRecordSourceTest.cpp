/*
 * Tests reading records back from the central server through CentralRecordSource. Records are
 * first sent the way a station sends them: through an outbox drained to the server under each
 * record's station. The source is then opened on one station, or with an empty name on all of
 * them, and searched. The returned FoundRecords is read by position. The cases cover condition
 * filters, one record's fields, paging over many rows with a result fixed when the search ran, and
 * a server that is down.
 */
#include "central/CentralRecordSource.h"
#include "CentralServer.h"
#include "TestFixtures.h"
#include "central/CentralFoundRecords.h"
#include "central/CentralSchema.h"
#include "central/Outbox.h"
#include "central/OutboxDrain.h"
#include "central/PgConnection.h"
#include "common/AppError.h"
#include "settings/Defaults.h"
#include "support/ShippedAppDir.h"

#include <gtest/gtest.h>

namespace {

// One record to send: its station, the fields that tell the five apart, the test date as text and
// item 1's verdict.
struct Sent {
    const char* station;
    const char* productName;
    const char* productNo;
    const char* date;
    bool passed;
};

// Five records of two stations; the barcode is the product number with "BC" before it.
const Sent kSent[] = {
    {"一号线", "电饭煲", "P1", "2012-03-15", true},
    {"一号线", "电%煲", "P2", "2012-03-16", false},
    {"二号线", "电饭煲X", "P3", "2012-03-17", true},
    {"二号线", "O'Brien", "P4", "2012-03-18", true},
    {"二号线", "电_煲", "P5", "2012-03-19", false},
};

// Starts from the finished-test fixture and overwrites only the fields in Sent. storedDate turns
// "2012-03-16" into the "20120316" that the read-back test expects.
TestRecord snapshotOf(const Sent& sent) {
    TestRecord test = finishedTest();
    test.productName = QString::fromUtf8(sent.productName);
    test.productNo = QString::fromUtf8(sent.productNo);
    test.testDate = TestRecord::storedDate(QString::fromUtf8(sent.date));
    test.productBarcode = QStringLiteral("BC") + test.productNo;
    test.items[1].passed = sent.passed;
    return keyed(test);
}

// Sends every record from its station through an outbox of its own.
void sendAll(const CentralServer& server) {
    // A fresh app directory for each record, so each outbox holds just that one record and a
    // single batch sends it.
    for (const Sent& sent : kSent) {
        ShippedAppDir appDir;
        Outbox outbox(appDir.file(QStringLiteral("outbox.mdb")),
                      appDir.file(QStringLiteral("record.mdb")), Defaults::databasePassword());
        outbox.release(outbox.hold(snapshotOf(sent), QString(), QString()));
        CentralSettings settings = server.settings();
        settings.station = QString::fromUtf8(sent.station);
        OutboxDrain drain(settings, outbox);
        ASSERT_EQ(drain.sendBatch(), OutboxDrain::Step::Sent)
            << drain.status().lastError.toStdString();
    }
}

// Reads positions 0 to count()-1 in order, so the list checks the order as well as the set.
QStringList productNos(FoundRecords& found) {
    QStringList numbers;
    for (qint64 i = 0; i < found.count(); ++i) {
        numbers.append(found.read(i).productNo);
    }
    return numbers;
}

struct Lookup {
    const char* name;
    const char* station;
    QueryConditions conditions;
    QStringList expected;
};

TEST(CentralRecordSourceTest, FindsByTheQueryConditionsAndTheStation) {
    CentralServer server;
    sendAll(server);
    const auto conditions = [](auto set) {
        QueryConditions c;
        set(c);
        return c;
    };
    // An empty station means every station. The %, _ and ' prefixes match only names holding those
    // very characters: "电%" finds P2 but not P1.
    const Lookup lookups[] = {
        {"every record", "", {}, {"P1", "P2", "P3", "P4", "P5"}},
        {"one station", "二号线", {}, {"P3", "P4", "P5"}},
        {"name prefix",
         "",
         conditions([](QueryConditions& c) { c.productNamePrefix = QStringLiteral("电饭"); }),
         {"P1", "P3"}},
        {"a percent sign is itself",
         "",
         conditions([](QueryConditions& c) { c.productNamePrefix = QStringLiteral("电%"); }),
         {"P2"}},
        {"an underscore is itself",
         "",
         conditions([](QueryConditions& c) { c.productNamePrefix = QStringLiteral("电_"); }),
         {"P5"}},
        {"an apostrophe is a value",
         "",
         conditions([](QueryConditions& c) { c.productNamePrefix = QStringLiteral("O'B"); }),
         {"P4"}},
        {"barcode",
         "",
         conditions([](QueryConditions& c) { c.productBarcode = QStringLiteral("BCP3"); }),
         {"P3"}},
        {"date range and verdict",
         "",
         conditions([](QueryConditions& c) {
             // P2 to P5 fall in this date range, and only P2 and P5 failed, so allPass false keeps
             // those two.
             c.testDates = {QStringLiteral("20120316"), QStringLiteral("20120319")};
             c.allPass = false;
         }),
         {"P2", "P5"}},
        {"station and number",
         "一号线",
         conditions([](QueryConditions& c) { c.productNo = QStringLiteral("P3"); }),
         {}},
    };
    // One source serves every lookup and is reopened on each lookup's station. P3 belongs to the
    // second station, so looking for it within the first finds nothing.
    CentralRecordSource source(server.settings());
    for (const Lookup& lookup : lookups) {
        source.open(QString::fromUtf8(lookup.station));
        const std::unique_ptr<FoundRecords> found = source.find(lookup.conditions);
        EXPECT_EQ(productNos(*found), lookup.expected) << lookup.name;
    }
}

TEST(CentralRecordSourceTest, ARecordReadsBackWithItsItemsAndVerdicts) {
    CentralServer server;
    sendAll(server);
    CentralRecordSource source(server.settings());
    source.open(QStringLiteral("一号线"));
    // Position 1 of the first station's records is P2, the failed one.
    const TestRecord record = source.find({})->read(1);
    const TestRecord sent = snapshotOf(kSent[1]);
    EXPECT_EQ(record.productName, sent.productName);
    EXPECT_EQ(record.productBarcode, QStringLiteral("BCP2"));
    EXPECT_EQ(record.testDate, QStringLiteral("20120316"));
    EXPECT_EQ(record.items[1].kind, 3);
    EXPECT_EQ(record.items[1].measured, QStringLiteral("18.00mA"));
    EXPECT_FALSE(record.items[1].passed);
    EXPECT_TRUE(record.items[0].passed);
}

// Two stations' records interleaved, more of one station than two pages of ids hold: a lookup of
// that station reads every one of its records in order, in a pass and by jumps, and keeps to the
// records there were when it ran.
TEST(CentralRecordSourceTest, ALookupReadsItsRecordsAcrossPagesAndKeepsToThoseFoundWhenItRan) {
    // One more than two pages of ids, so the station's last record lands on a third page.
    constexpr int kEach = 2 * CentralFoundRecords::kPageIds + 1;
    CentralServer server;
    {
        // Creates the tables directly, since these rows are written by SQL and not through an
        // outbox.
        PgConnection connection(server.settings());
        CentralSchema::ensure(connection);
    }
    // Inserts rows n = from..to in order, odd n to the first station and even n to the second, so
    // the two stations' ids interleave.
    const auto storeRows = [&server](int from, int to) {
        server.query(QStringLiteral("INSERT INTO record (station, mainid, productno) "
                                    "SELECT CASE WHEN n % 2 = 1 THEN '一号线' ELSE '二号线' END, "
                                    "'M' || n, 'P' || n FROM generate_series(%1, %2) n "
                                    "ORDER BY n")
                         .arg(from)
                         .arg(to));
    };
    storeRows(1, 2 * kEach);
    QStringList expected;
    for (int n = 1; n <= 2 * kEach; n += 2) {
        expected.append(QStringLiteral("P%1").arg(n));
    }

    CentralRecordSource source(server.settings());
    source.open(QStringLiteral("一号线"));
    const std::unique_ptr<FoundRecords> found = source.find({});
    ASSERT_EQ(found->count(), kEach);
    EXPECT_EQ(productNos(*found), expected);
    // Jumps to the last, first and middle positions, unlike a sequential pass.
    for (const qint64 position : {qint64(kEach - 1), qint64(0), qint64(kEach / 2)}) {
        EXPECT_EQ(found->read(position).productNo, expected.at(position)) << position;
    }

    // Adds row 2·kEach+1 to the first station and one row to the second. The earlier result still
    // counts kEach, while a new find counts kEach+1.
    storeRows(2 * kEach + 1, 2 * kEach + 2);
    EXPECT_EQ(found->count(), kEach);
    EXPECT_EQ(productNos(*found), expected);
    EXPECT_EQ(source.find({})->count(), kEach + 1);
}

TEST(CentralRecordSourceTest, AServerThatIsDownFailsTheOpenAndLeavesTheSourceClosed) {
    CentralServer server;
    // With the cluster stopped, open throws AppError, and find on the unopened source throws too.
    ASSERT_TRUE(server.cluster().stop());
    CentralRecordSource source(server.settings());
    EXPECT_THROW(source.open(QString()), AppError);
    EXPECT_FALSE(source.isOpen());
    EXPECT_THROW(source.find({}), AppError);
}

} // namespace
