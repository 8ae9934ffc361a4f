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
#include <QDate>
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
        const QString date =
            QDate(2021, 1, 1).addDays(row % 1000).toString(QStringLiteral("yyyyMMdd"));
        file.bindText(1, QStringLiteral("A01%1090000P%2").arg(date).arg(row));
        file.bindText(2, QStringLiteral("华南电器"));
        file.bindText(3, QStringLiteral("A01"));
        file.bindText(4, date);
        file.bindText(5, QStringLiteral("09:00:00"));
        file.bindText(6, QStringLiteral("产品%1型").arg(row % 10));
        file.bindText(7, QStringLiteral("T%1").arg(row % 50));
        file.bindText(8, QStringLiteral("P%1").arg(row, 7, 10, QLatin1Char('0')));
        file.bindText(9, QStringLiteral("BC%1").arg(row, 8, 10, QLatin1Char('0')));
        for (int column = 10; column <= 14; ++column) {
            file.bindText(column, QStringLiteral("信息%1").arg(column));
        }
        file.bindInt(15, row % 7 != 0);
        for (int column = 16; column <= 18; ++column) {
            file.bindText(column, QString());
        }
        for (int slot = 0; slot < 6; ++slot) {
            const int at = 19 + 8 * slot;
            file.bindInt(at, slot + 1);
            file.bindText(at + 1, QStringLiteral("1500V"));
            file.bindText(at + 2, QStringLiteral("%1mA").arg(row % 2000 / 100.0, 0, 'f', 2));
            file.bindInt(at + 3, 1);
            file.bindText(at + 4, QStringLiteral("3s"));
            file.bindText(at + 5, QStringLiteral("1500V"));
            file.bindText(at + 6, QStringLiteral("10mA"));
            file.bindText(at + 7, QStringLiteral("0mA"));
        }
        file.store();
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
