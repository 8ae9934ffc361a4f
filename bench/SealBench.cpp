// The time tester-verify takes to check a sealed record file of a million records, printed beside
// the sqlite3 command-line tool reading every column of the same table, medians of a few runs.
// The file is filled fast and sealed in one pass by the seal's own rules (CanonicalRow,
// RecordSeal, SealHead), then kept in the work folder and reused by later runs.
// Usage: seal_bench [work folder] [records]   (defaults: /tmp/seal-bench, 1000000)

#include "BenchFigures.h"
#include "BenchRecordFile.h"
#include "common/AppError.h"
#include "platform/Database.h"
#include "platform/SqliteStatement.h"
#include "platform/StationKey.h"
#include "records/CanonicalRow.h"
#include "records/RecordColumns.h"
#include "records/SealChain.h"
#include "settings/Defaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <cstdio>
#include <vector>

namespace {
constexpr int kRuns = 3;

void fill(const QString& path, qint64 records) {
    BenchRecordFile file(path, Defaults::databasePassword());
    for (qint64 row = 1; row <= records; ++row) {
        file.storeTypical(row);
    }
}

// Every record sealed in one transaction, as the record store would have sealed them one by one.
void seal(const QString& path, const StationKey& key) {
    Database database;
    database.open(path, Defaults::databasePassword());
    SealChain::ensureTables(database);
    auto run = [&database](const QString& sql) {
        database.statement(sql, ErrorNumber::DatabaseWrite).step();
    };
    run(QStringLiteral("BEGIN"));
    SqliteStatement rows = database.statement(
        QStringLiteral("SELECT rowid, * FROM record ORDER BY rowid"), ErrorNumber::DatabaseQuery);
    SqliteStatement insert =
        database.statement(QStringLiteral("INSERT INTO record_seal (seq, record_row, mainid, "
                                          "seal) VALUES (?, ?, ?, ?)"),
                           ErrorNumber::DatabaseWrite);
    SealHead head;
    CanonicalRow columns;
    while (rows.step()) {
        const qint64 rowid = rows.columnInt64(0);
        columns.clear();
        columns.addColumns(rows, SealChain::kFirstColumn, RecordColumns::kRecordColumns);
        head.lastSeal = RecordSeal::of(head.lastSeal, rowid, columns.bytes());
        head.firstRow = head.sealed == 0 ? rowid : head.firstRow;
        head.lastRow = rowid;
        ++head.sealed;
        const std::string_view seal = RecordSeal::bytes(head.lastSeal);
        insert.bindAll({head.sealed, rowid, QString::fromUtf8(rows.columnText(1)),
                        QByteArray(seal.data(), qsizetype(seal.size()))});
        insert.step();
        insert.reset();
    }
    head.station = key.publicKey();
    head.signature = key.sign(head.signedBytes());
    auto blob = [](const auto& bytes) {
        return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    };
    SqliteStatement write = database.statement(
        QStringLiteral("INSERT INTO record_seal_head VALUES (1, ?, ?, 0, ?, ?, ?, ?)"),
        ErrorNumber::DatabaseWrite);
    write.bindAll({blob(head.station), head.firstRow, head.sealed, head.lastRow,
                   blob(head.lastSeal), blob(head.signature)});
    write.step();
    run(QStringLiteral("COMMIT"));
}

// The median wall time of a program run to its end; its last output kept where asked for,
// otherwise thrown away as it comes.
double timed(const QString& program, const QStringList& arguments, QByteArray* output) {
    std::vector<double> runs;
    for (int run = 0; run < kRuns; ++run) {
        QProcess process;
        if (output == nullptr) {
            process.setStandardOutputFile(QProcess::nullDevice());
        }
        const auto start = BenchFigures::Clock::now();
        process.start(program, arguments);
        process.waitForFinished(-1);
        runs.push_back(BenchFigures::msSince(start));
        if (output != nullptr) {
            *output = process.readAllStandardOutput();
        }
    }
    return BenchFigures::median(runs);
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const QString folder = arguments.value(1, QStringLiteral("/tmp/seal-bench"));
    const qint64 records = arguments.value(2, QStringLiteral("1000000")).toLongLong();
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/sealed-%1.mdb").arg(records);
    if (!QFile::exists(path)) {
        std::printf("making and sealing %lld records in %s ...\n", static_cast<long long>(records),
                    qPrintable(path));
        const StationKey key(folder + QStringLiteral("/station.key"));
        fill(path + QStringLiteral(".part"), records);
        seal(path + QStringLiteral(".part"), key);
        QFile::rename(path + QStringLiteral(".part"), path);
    }
    QByteArray verdict;
    const double verify =
        timed(QCoreApplication::applicationDirPath() + QStringLiteral("/tester-verify"), {path},
              &verdict);
    const double reference =
        timed(QStringLiteral("sqlite3"), {path, QStringLiteral("SELECT * FROM record")}, nullptr);
    std::printf("%s", verdict.constData());
    std::printf("tester-verify, %lld records: %.0f ms   (sqlite3 reading every column: %.0f ms)\n",
                static_cast<long long>(records), verify, reference);
    return verdict.contains(" intact:") ? 0 : 1;
}
