// Figures of the database component, printed:
//  (a) opening a record set on a `record` table of a million rows and reading its last row,
//      in a child process so that its time and peak memory are its own, beside the sqlite3
//      command-line tool doing the same read;
//  (b) appending one record durably through a record set, against a bare prepared INSERT
//      with the journal mode and sync level that the database component chose for itself.
// Usage: db_bench [work folder] [rows]   (defaults: /tmp/db-bench, 1000000; the big file is
// kept in the work folder and reused by later runs)

#include "BenchFigures.h"
#include "BenchRecordFile.h"
#include "common/AppError.h"
#include "platform/Database.h"
#include "platform/QueryResult.h"
#include "platform/RecordSet.h"
#include "platform/SqliteStatement.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
// The password for every file this program creates, and for the files the child modes open.
const QString Password = QStringLiteral("bench-password");
// Each child command is run seven times, and medians are printed.
constexpr int Runs = 7;
// The appends run in 6 rounds of 50, alternating between the two sides, so both see the same disk
// conditions over time.
constexpr int Appends = 300;
constexpr int AppendRound = 50;

// Values shaped like a real test record: header texts, six item groups.
QVariant sampleValue(int column, qint64 row) {
    if (column == 0) {
        return QStringLiteral("A01%1P%2").arg(20240101090000 + row).arg(row);
    }
    if (column == 14) {
        return row % 7 != 0;
    }
    if (column >= 18) {
        switch ((column - 18) % 8) {
        case 0:
            return (column - 18) / 8 + 1;
        case 3:
            return true;
        default:
            return QStringLiteral("1500V");
        }
    }
    return QStringLiteral("示例文本%1").arg(column);
}

sqlite3* rawOpen(const QString& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    return db;
}

void bind(sqlite3_stmt* stmt, int index, const QVariant& value) {
    // Strings are bound as text; anything else, including bool, is bound as an integer, so true
    // becomes 1.
    if (value.typeId() == QMetaType::QString) {
        const QByteArray text = value.toString().toUtf8();
        sqlite3_bind_text(stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    } else {
        sqlite3_bind_int64(stmt, index, value.toLongLong());
    }
}

sqlite3_stmt* prepareInsert(sqlite3* db) {
    QString marks = QStringLiteral("?");
    for (int i = 1; i < 66; ++i) {
        marks += QStringLiteral(",?");
    }
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(
        db, QStringLiteral("INSERT INTO record VALUES (%1)").arg(marks).toUtf8().constData(), -1,
        &stmt, nullptr);
    return stmt;
}

void insertRaw(sqlite3_stmt* stmt, qint64 row) {
    for (int column = 0; column < 66; ++column) {
        bind(stmt, column + 1, sampleValue(column, row));
    }
    // The bare insert runs in autocommit unless a transaction is open, so each step is one durable
    // write in benchAppends.
    if (sqlite3_step(stmt) != SQLITE_DONE) {
        std::fprintf(stderr, "insert failed\n");
        std::exit(1);
    }
    sqlite3_reset(stmt);
}

// An existing file is reused only when its row count matches. A run with another row count deletes
// the file and builds it again.
void makeBigFile(const QString& path, qint64 rows) {
    if (QFile::exists(path)) {
        Database database;
        database.open(path, Password);
        if (RecordSet(database, QStringLiteral("record")).RecordCount() == rows) {
            return;
        }
        // The database is closed before its file is removed.
        database.close();
        QFile::remove(path);
    }
    std::printf("making %lld rows in %s ...\n", static_cast<long long>(rows),
                path.toUtf8().constData());
    std::fflush(stdout);
    // The file is made through the component so it has the record schema. It is then filled over a
    // bare handle in one transaction.
    Database::create(path, Password, BenchRecordFile::schema());
    sqlite3* db = rawOpen(path);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = prepareInsert(db);
    for (qint64 row = 0; row < rows; ++row) {
        insertRaw(insert, row);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// Child modes: one measured action, its own time printed on stdout.
int openAndReadLast(const QString& path) {
    const auto start = Clock::now();
    Database database;
    database.open(path, Password);
    const double opened = BenchFigures::msSince(start);
    const auto setStart = Clock::now();
    RecordSet rows(database, QStringLiteral("record"));
    rows.MoveLast();
    qint64 bytes = 0;
    for (int i = 0; i < rows.fieldCount(); ++i) {
        bytes += rows.Fields(i).toString().size();
    }
    std::printf("%f %f %lld %lld\n", opened, BenchFigures::msSince(setStart),
                static_cast<long long>(rows.RecordCount()), static_cast<long long>(bytes));
    return 0;
}

int queryAll(const QString& path) {
    Database database;
    database.open(path, Password);
    const auto start = Clock::now();
    QueryResult result(database, QStringLiteral("record"), QString(), {});
    result.MoveLast();
    // Prints zeros for the unused fields so the line keeps the same four-number shape.
    std::printf("%f 0 %lld 0\n", BenchFigures::msSince(start),
                static_cast<long long>(result.RecordCount()));
    return 0;
}

struct ChildFigures {
    double wallMs;
    double peakMb;
    std::string output;
};

// Forks and runs args[0] through PATH, with the child's stdout sent into a pipe. It returns wall
// time (fork and exec included), peak RSS from wait4 (kB on Linux, shown as MB) and the child's
// output.
ChildFigures runChild(const std::vector<std::string>& args) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        std::exit(1);
    }
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        // Without this, the figures the child prints would never reach the parent.
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        std::vector<char*> argv;
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Exit code 127 when exec fails.
        _exit(127);
    }
    // The parent closes its copy of the write end, so read() sees end of file once the child
    // closes stdout.
    close(pipeFds[1]);
    std::string output;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) {
        output.append(buffer, size_t(n));
    }
    close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    return {BenchFigures::msSince(start), double(usage.ru_maxrss) / 1024.0, output};
}

void reportChild(const char* label, const std::vector<std::string>& args, bool inProcess) {
    std::vector<double> wall, peak, open, read;
    std::string last;
    for (int run = 0; run < Runs; ++run) {
        const ChildFigures figures = runChild(args);
        wall.push_back(figures.wallMs);
        peak.push_back(figures.peakMb);
        double a = 0, b = 0;
        // Only the first two numbers, opening and the step after it, are parsed, and only for this
        // program's own measured modes.
        if (inProcess && std::sscanf(figures.output.c_str(), "%lf %lf", &a, &b) == 2) {
            open.push_back(a);
            read.push_back(b);
        }
        last = figures.output;
    }
    std::printf("%-44s process %8.1f ms  peak RSS %6.1f MB", label, BenchFigures::median(wall),
                BenchFigures::median(peak));
    if (inProcess) {
        std::printf("  | in process: first step %7.2f ms, then %7.2f ms",
                    BenchFigures::median(open), BenchFigures::median(read));
    }
    std::printf("\n");
    // For the sqlite3 tool, the size of its output shows that a row was printed.
    if (args.front() == "sqlite3") {
        std::printf("%44s   (sqlite3 printed %zu bytes)\n", "", last.size());
    }
}

QByteArray pragmaValue(sqlite3* db, const char* pragma) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, (QByteArray("PRAGMA ") + pragma).constData(), -1, &stmt, nullptr);
    QByteArray value;
    if (sqlite3_step(stmt) == SQLITE_ROW) {
        value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    }
    sqlite3_finalize(stmt);
    return value;
}

// The same query as above, but through the component's own connection.
QByteArray pragmaValue(Database& database, const char* pragma) {
    SqliteStatement statement = database.statement(
        QStringLiteral("PRAGMA ") + QLatin1String(pragma), ErrorNumber::DatabaseQuery);
    return statement.step() ? statement.column(0).toString().toUtf8() : QByteArray();
}

// The same journal mode and sync level as the database component's own connection.
QByteArray copyWriteMode(Database& from, sqlite3* to) {
    const QByteArray journal = pragmaValue(from, "journal_mode");
    const QByteArray sync = pragmaValue(from, "synchronous");
    sqlite3_exec(
        to, ("PRAGMA journal_mode = " + journal + "; PRAGMA synchronous = " + sync).constData(),
        nullptr, nullptr, nullptr);
    // synchronous is read back as a number: "2" prints as FULL; values outside 0–3 print
    // unchanged.
    const char* syncNames[] = {"OFF", "NORMAL", "FULL", "EXTRA"};
    const int level = sync.toInt();
    // The journal mode is read back from the bare handle, so the line shows the mode that handle
    // actually got.
    return "journal_mode=" + pragmaValue(to, "journal_mode") +
           " + synchronous=" + (level >= 0 && level < 4 ? syncNames[level] : sync.constData());
}

// Times adding one record through the record set: AddNew, all 66 fields, then Update.
double appendRecordSet(RecordSet& rows, qint64 row) {
    const auto start = Clock::now();
    rows.AddNew();
    for (int column = 0; column < 66; ++column) {
        rows.setField(column, sampleValue(column, row));
    }
    rows.Update();
    return BenchFigures::msSince(start);
}

double appendRaw(sqlite3_stmt* insert, qint64 row) {
    const auto start = Clock::now();
    insertRaw(insert, row);
    return BenchFigures::msSince(start);
}

void benchAppends(const QDir& work) {
    const QString ours = work.filePath(QStringLiteral("append-recordset.mdb"));
    const QString bare = work.filePath(QStringLiteral("append-bare.db"));
    // Removes both files and their journal, WAL and shm files, so every run starts with empty
    // files.
    for (const QString& file : {ours, bare}) {
        for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
            QFile::remove(file + QLatin1String(suffix));
        }
    }
    Database::create(ours, Password, BenchRecordFile::schema());
    Database database;
    database.open(ours, Password);
    RecordSet rows(database, QStringLiteral("record"));

    sqlite3* raw = rawOpen(bare);
    sqlite3_exec(raw, BenchRecordFile::schema().toUtf8().constData(), nullptr, nullptr, nullptr);
    // Set before the insert is prepared and before any append, so every bare append uses the
    // copied mode.
    const QByteArray mode = copyWriteMode(database, raw);
    sqlite3_stmt* insert = prepareInsert(raw);

    std::vector<double> oursMs, bareMs;
    // Rows 0–49 go through the record set, then rows 0–49 bare, then 50–99 each way, and so on up
    // to 300.
    for (qint64 done = 0; done < Appends; done += AppendRound) {
        for (qint64 i = done; i < done + AppendRound; ++i) {
            oursMs.push_back(appendRecordSet(rows, i));
        }
        for (qint64 i = done; i < done + AppendRound; ++i) {
            bareMs.push_back(appendRaw(insert, i));
        }
    }
    sqlite3_finalize(insert);
    sqlite3_close(raw);

    double oursTotal = 0, bareTotal = 0;
    for (double v : oursMs) {
        oursTotal += v;
    }
    for (double v : bareMs) {
        bareTotal += v;
    }
    std::printf("\n(b) durable append of one 66-column record, %s, %d each\n", mode.constData(),
                Appends);
    std::printf("    RecordSet AddNew+66 fields+Update: mean %.3f ms, median %.3f ms\n",
                oursTotal / Appends, BenchFigures::median(oursMs));
    std::printf("    bare prepared INSERT (autocommit): mean %.3f ms, median %.3f ms\n",
                bareTotal / Appends, BenchFigures::median(bareMs));
    // A mean of 3.0 ms against 2.5 ms gives 1.20.
    std::printf("    ratio (mean) %.2f, ratio (median) %.2f   (aim <= 1.5)\n",
                oursTotal / bareTotal, BenchFigures::median(oursMs) / BenchFigures::median(bareMs));
}
} // namespace

int main(int argc, char** argv) {
    try {
        // A child started by runChild comes back here with one of these flags and does only that
        // single measured action.
        if (argc == 3 && std::string(argv[1]) == "--open-last") {
            return openAndReadLast(QString::fromLocal8Bit(argv[2]));
        }
        if (argc == 3 && std::string(argv[1]) == "--query-all") {
            return queryAll(QString::fromLocal8Bit(argv[2]));
        }
        if (argc == 2 && std::string(argv[1]) == "--idle") {
            // The baseline prints a line, but its numbers are not parsed because it is not an
            // in-process mode.
            std::printf("0 0\n");
            return 0;
        }
        const QDir work(argc > 1 ? QString::fromLocal8Bit(argv[1])
                                 : QStringLiteral("/tmp/db-bench"));
        const qint64 rows = argc > 2 ? std::atoll(argv[2]) : 1'000'000;
        work.mkpath(QStringLiteral("."));
        const QString big = work.filePath(QStringLiteral("big-record.mdb"));
        makeBigFile(big, rows);
        const std::string self = argv[0];
        const std::string file = big.toStdString();

        std::printf("(a) %lld-row record table, %.0f MB file; medians of %d runs\n",
                    static_cast<long long>(rows), double(QFile(big).size()) / 1048576.0, Runs);
        // Shows the cost of starting and ending this program with no work, for comparison with the
        // rows below.
        reportChild("this program doing nothing (baseline)", {self, "--idle"}, false);
        reportChild("Database::open + RecordSet + MoveLast + row", {self, "--open-last", file},
                    true);
        reportChild("sqlite3 CLI: last row by rowid",
                    {"sqlite3", file, "SELECT * FROM record ORDER BY rowid DESC LIMIT 1"}, false);
        reportChild("QueryResult over every row + MoveLast", {self, "--query-all", file}, true);
        benchAppends(work);
    } catch (const AppError& error) {
        std::fprintf(stderr, "db_bench: %d %s\n", error.number(),
                     error.description().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
