// Figures of the central database on a local PostgreSQL 15 cluster, printed:
//  (a) draining an outbox of N records (default 10,000) to the server, records per second,
//      beside psql's \copy of the same rows into the same table;
//  (b) while the sender thread drains such an outbox: the longest time the window thread spent
//      on what the sender told it, and the longest gap between its 1 ms timer ticks (which also
//      counts the time the system gave the processor to other work);
//  (c) a barcode query on a central table of M records (default 1,000,000) from five stations,
//      from "查  询" until the first record is read; medians of several runs;
//  (d) checking the seal chain of S sealed records (default 5,000) the server holds, as
//      tester-verify --central does, beside psql reading the same rows and beside the record
//      file's own check; and the quality board's round over that chain when nothing is new.
// Usage: central_bench [records] [table rows] [sealed records]   (run as root: the cluster runs
// as "nobody")

#include "BenchFigures.h"
#include "TestFixtures.h"
#include "board/SealWatch.h"
#include "central/CentralRecordSource.h"
#include "central/CentralSchema.h"
#include "central/CentralSealCheck.h"
#include "central/Outbox.h"
#include "central/OutboxDrain.h"
#include "central/OutboxRecording.h"
#include "central/OutboxSender.h"
#include "central/PgConnection.h"
#include "platform/Database.h"
#include "platform/SqliteStatement.h"
#include "platform/TableColumns.h"
#include "records/RecordFileStore.h"
#include "records/SealCheck.h"
#include "settings/Defaults.h"
#include "support/PostgresCluster.h"
#include "support/ShippedAppDir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
// Runs of the barcode query; the median of seven is the fourth value after sorting.
constexpr int kRuns = 7;
// Rows of figure (c) are spread over station0–station4 by i % 5.
constexpr int kStations = 5;
// The database that main creates and that every figure uses.
const QString kDatabase = QStringLiteral("bench");

// One stored record, then copies of it under other keys, all released, in one commit.
void fillOutbox(const ShippedAppDir& appDir, int records) {
    // The first block stores one finished record through Outbox and releases it. The block closes
    // the Outbox before the file is opened directly to copy the record.
    const QString path = appDir.file(QStringLiteral("outbox.mdb"));
    {
        Outbox outbox(path, appDir.file(QStringLiteral("record.mdb")),
                      Defaults::databasePassword());
        outbox.release(outbox.hold(finishedTest(), QString(), QString()));
    }
    Database database;
    database.open(path, Defaults::databasePassword());
    const TableColumns columns = database.columns(QStringLiteral("record"));
    QStringList names;
    QStringList copied;
    for (int i = 0; i < columns.count(); ++i) {
        names.append(columns.quotedName(i));
        // Column 0 gets mainid with "-n" added, so copies differ there; every other column is
        // copied as it is.
        copied.append(i == 0 ? QStringLiteral("mainid || '-' || n.i") : columns.quotedName(i));
    }
    // The recursive query gives i = 2 up to the bound, joined with the row of lowest rowid. With
    // records = 10000 it adds 9999 copies, so the outbox holds 10000 records.
    SqliteStatement copy = database.statement(
        QStringLiteral("INSERT INTO record (%1) SELECT %2 FROM record, "
                       "(WITH RECURSIVE c(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM c "
                       "WHERE i < ?) SELECT i FROM c) AS n WHERE record.rowid = "
                       "(SELECT min(rowid) FROM record)")
            .arg(names.join(QLatin1Char(',')), copied.join(QLatin1Char(','))),
        0);
    copy.bind(1, records);
    // A single step runs the whole INSERT … SELECT, so all copies are added in one statement.
    copy.step();
}

// Connects as superuser to the bench database without SSL. Each figure passes its own station
// name.
CentralSettings settingsFor(const PostgresCluster& cluster, const QString& station) {
    CentralSettings settings;
    settings.enabled = true;
    settings.host = cluster.host();
    settings.port = QString::number(cluster.port());
    settings.database = kDatabase;
    settings.user = cluster.superuser();
    settings.password = cluster.superuserPassword();
    settings.station = station;
    settings.sslmode = QStringLiteral("disable");
    return settings;
}

void drainFigures(PostgresCluster& cluster, int records) {
    ShippedAppDir appDir;
    fillOutbox(appDir, records);
    Outbox outbox(appDir.file(QStringLiteral("outbox.mdb")),
                  appDir.file(QStringLiteral("record.mdb")), Defaults::databasePassword());
    OutboxDrain drain(settingsFor(cluster, QStringLiteral("a")), outbox);
    const Clock::time_point start = Clock::now();
    // sendBatch is called until it returns anything other than Sent; the loop has no body.
    while (drain.sendBatch() == OutboxDrain::Step::Sent) {
    }
    const double drainMs = BenchFigures::msSince(start);
    // The server's own row count, printed as psql returns it.
    const QString sent = cluster.psql(QStringLiteral("SELECT count(*) FROM record"), kDatabase);

    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("rows.csv"));
    // Every column except received and id, so importing the CSV does not supply those two.
    const QString columns =
        cluster.psql(QStringLiteral("SELECT string_agg(column_name, ',' ORDER BY ordinal_position) "
                                    "FROM information_schema.columns WHERE table_name = 'record' "
                                    "AND column_name NOT IN ('received', 'id')"),
                     kDatabase);
    // The rows are exported first and the table is emptied; only the import of the same rows is
    // timed.
    cluster.psql(QStringLiteral("\\copy (SELECT %1 FROM record) TO '%2' CSV").arg(columns, csv),
                 kDatabase);
    cluster.psql(QStringLiteral("TRUNCATE record"), kDatabase);
    const Clock::time_point copyStart = Clock::now();
    cluster.psql(QStringLiteral("\\copy record (%1) FROM '%2' CSV").arg(columns, csv), kDatabase);
    const double copyMs = BenchFigures::msSince(copyStart);
    // The ratio is copy time over drain time: a copy of 300 ms against a drain of 600 ms gives
    // 0.50, and the aim of 0.33 or more means the drain is at most three times slower.
    std::printf("(a) outbox drain: %s records in %.0f ms = %.0f records/s; psql \\copy of the same "
                "rows: %.0f ms = %.0f records/s; ratio %.2f (aim >= 0.33)\n",
                qPrintable(sent), drainMs, records / drainMs * 1000, copyMs,
                records / copyMs * 1000, copyMs / drainMs);
}

void windowThreadFigure(PostgresCluster& cluster, int records) {
    ShippedAppDir appDir;
    fillOutbox(appDir, records);
    OutboxSender sender(settingsFor(cluster, QStringLiteral("b")),
                        {appDir.file(QStringLiteral("outbox.mdb")),
                         appDir.file(QStringLiteral("record.mdb")), Defaults::databasePassword()},
                        OutboxSender::Backoff{});
    // The loop ends when a status shows the sender connected with nothing waiting.
    QEventLoop loop;
    qint64 longestHandlerNs = 0;
    QString shown;
    // What the window does with each status: make its line.
    QObject::connect(&sender, &OutboxSender::statusChanged, &loop,
                     [&loop, &longestHandlerNs, &shown](const CentralStatus& status) {
                         QElapsedTimer handling;
                         handling.start();
                         shown = status.line();
                         longestHandlerNs = std::max(longestHandlerNs, handling.nsecsElapsed());
                         if (status.connected && status.waiting == 0) {
                             loop.quit();
                         }
                     });
    QTimer tick;
    // A 1 ms PreciseTimer: each tick records the time since the previous one, so the longest gap
    // shows how long this thread's event loop could not run timers.
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QElapsedTimer since;
    qint64 longestNs = 0;
    QObject::connect(&tick, &QTimer::timeout, [&since, &longestNs] {
        longestNs = std::max(longestNs, since.nsecsElapsed());
        since.restart();
    });
    // Both clocks start before the sender, so its startup falls inside the measured gaps.
    since.start();
    tick.start();
    const Clock::time_point start = Clock::now();
    sender.start();
    loop.exec();
    // Nanoseconds are divided by 1e6 to print milliseconds.
    std::printf("(b) window thread while %d records drained in %.0f ms: longest status handling "
                "%.3f ms, longest gap between 1 ms timer ticks %.2f ms (aim: busy < 5 ms)\n",
                records, BenchFigures::msSince(start), longestHandlerNs / 1e6, longestNs / 1e6);
}

// The records go the station's way: each stored and sealed in its own transaction, its outbox
// copy released with its seal, then the outbox drained with the station's key.
void sealFigure(PostgresCluster& cluster, int sealed) {
    ShippedAppDir appDir;
    const QString keyPath = appDir.file(QStringLiteral("station.key"));
    const QString recordFile = appDir.file(QStringLiteral("saved.mdb"));
    const CentralSettings settings = settingsFor(cluster, QStringLiteral("sealed"));
    {
        // The block closes the recording and the record store before the outbox is opened again
        // below to drain it.
        OutboxRecording recording(appDir.file(QStringLiteral("outbox.mdb")),
                                  appDir.file(QStringLiteral("record.mdb")),
                                  Defaults::databasePassword(), settings.station, [] {});
        RecordFileStore store(keyPath);
        // If the file cannot be opened, a line is printed and the rest of figure (d) is skipped.
        if (!store.open(recordFile, appDir.file(QStringLiteral("record.mdb")))) {
            std::printf("(d) the record file cannot be written\n");
            return;
        }
        for (int i = 1; i <= sealed; ++i) {
            TestRecord test = finishedTest();
            // Gives S1 to Sn as distinct product numbers.
            test.productNo = QStringLiteral("S%1").arg(i);
            test = keyed(test);
            recording.hold(test, recordFile);
            // WriteRecord runs before settle, and its result is passed to it, so each outbox copy
            // is settled only after the record file's write.
            recording.settle(true, store.WriteRecord(test));
        }
    }
    Outbox outbox(appDir.file(QStringLiteral("outbox.mdb")),
                  appDir.file(QStringLiteral("record.mdb")), Defaults::databasePassword());
    OutboxDrain drain(settings, outbox);
    // The drain is given the station's public key, read from the key file the store used.
    drain.setStationKey(StationKey(keyPath).publicKey());
    while (drain.sendBatch() == OutboxDrain::Step::Sent) {
    }
    PgConnection connection(settings);
    const Clock::time_point start = Clock::now();
    // The check runs for station "sealed" only; its time includes reading the rows over the
    // connection.
    const std::vector<CentralSealCheck::Station> stations =
        CentralSealCheck::run(connection, settings.station);
    const double checkMs = BenchFigures::msSince(start);
    // Counts as intact only when there is exactly one station, it is intact, and its first chain
    // holds all the sealed records.
    const bool intact = stations.size() == 1 && stations[0].intact() &&
                        !stations[0].chains.empty() && stations[0].chains[0].records == sealed;

    const Clock::time_point copyStart = Clock::now();
    // psql reads the same rows and throws them away, as a reading cost to compare against; the
    // time includes psql's own start.
    cluster.psql(QStringLiteral("\\copy (SELECT * FROM record WHERE station = 'sealed') TO "
                                "'/dev/null'"),
                 kDatabase);
    const double copyMs = BenchFigures::msSince(copyStart);

    Database file;
    // The record file that the store wrote, opened read-only and checked against the same public
    // key.
    file.open(recordFile, Defaults::databasePassword(), Database::Access::ReadOnly);
    const Clock::time_point fileStart = Clock::now();
    const bool fileIntact = SealCheck::run(file, StationKey(keyPath).publicKey()).intact();
    const double fileMs = BenchFigures::msSince(fileStart);

    SealWatch watch(settings, {});
    // A first round that is not timed; only the second round, with nothing new since, is timed.
    watch.checkOnce(connection, true);
    const Clock::time_point roundStart = Clock::now();
    watch.checkOnce(connection, false);
    const double roundMs = BenchFigures::msSince(roundStart);
    std::printf("(d) seal check of %d records on the server: %.0f ms = %.0f records/s (%s); psql "
                "\\copy of the same rows to /dev/null: %.0f ms; the record file's own check: "
                "%.0f ms (%s); the board's round with nothing new: %.2f ms\n",
                sealed, checkMs, sealed / checkMs * 1000, intact ? "intact" : "NOT intact", copyMs,
                fileMs, fileIntact ? "intact" : "NOT intact", roundMs);
}

void queryFigure(PostgresCluster& cluster, int rows) {
    // Emptying the table leaves exactly `rows` records for this figure.
    cluster.psql(QStringLiteral("TRUNCATE record"), kDatabase);
    // For i = 12 this gives station2, M12, BC12, 产品2, T5, the date 2024-01-01 plus 12 days, and
    // allpass true.
    cluster.psql(QStringLiteral("INSERT INTO record (station, mainid, productbarcode, productname, "
                                "producttype, productno, testdate, allpass, kind1, measured1) "
                                "SELECT 'station' || (i % %1), 'M' || i, 'BC' || i, "
                                "'产品' || (i % 10), 'T' || (i % 7), 'P' || i, "
                                "to_char(date '2024-01-01' + (i % 365), 'YYYYMMDD'), i % 3 <> 0, "
                                "1, '85mΩ' FROM generate_series(1, %2) AS i")
                     .arg(kStations)
                     .arg(rows),
                 kDatabase);
    // Gathers planner statistics for the freshly inserted rows before the timed queries.
    cluster.psql(QStringLiteral("ANALYZE record"), kDatabase);
    CentralRecordSource source(settingsFor(cluster, QString()));
    source.open(QString());
    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run) {
        QueryConditions conditions;
        // Each run looks up a different barcode that exists. With 1,000,000 rows, run 0 asks for
        // BC500001 and run 1 for BC501014.
        conditions.productBarcode = QStringLiteral("BC%1").arg((rows / 2 + run * 1013) % rows + 1);
        const Clock::time_point start = Clock::now();
        const std::unique_ptr<FoundRecords> found = source.find(conditions);
        // The time covers the find and reading the first record.
        const TestRecord first = found->read(0);
        times.push_back(BenchFigures::msSince(start));
        // A wrong record is reported, but its time still counts.
        if (first.productBarcode != conditions.productBarcode) {
            std::printf("wrong record found\n");
        }
    }
    std::sort(times.begin(), times.end());
    std::printf("(c) barcode query on %d records of %d stations: %.2f ms median to the first "
                "record (aim < 50 ms)\n",
                rows, kStations, times[times.size() / 2]);
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int records = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int rows = argc > 2 ? std::atoi(argv[2]) : 1000000;
    const int sealed = argc > 3 ? std::atoi(argv[3]) : 5000;
    PostgresCluster cluster;
    if (!cluster.isRunning()) {
        std::printf("the PostgreSQL cluster did not start\n");
        return 1;
    }
    cluster.psql(QStringLiteral("CREATE DATABASE bench"));
    {
        // The connection is scoped so it closes once the schema has been set up.
        PgConnection connection(settingsFor(cluster, QString()));
        CentralSchema::ensure(connection);
    }
    // The query figure empties the record table, so it runs last, after the drain and seal figures
    // have used their rows.
    drainFigures(cluster, records);
    windowThreadFigure(cluster, records);
    sealFigure(cluster, sealed);
    queryFigure(cluster, rows);
    return 0;
}
