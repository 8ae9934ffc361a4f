// Figures of the statistics, the product history and the CSV export on large record files,
// printed:
//  (a) the statistics window over 1,000,000 records for a 30-day range, from "统  计" to the
//      filled table and charts (the real window, offscreen), and each step of the computation;
//  (b) the history of one barcode over 20 record files of 100,000 records each;
//  (c) the CSV export of the 1,000,000 records beside the sqlite3 command-line tool's CSV output
//      of the same query, each in a child process of its own: time and peak memory, and the
//      peak memory of exporting 100,000 records, to show that it stays flat.
// Medians of several runs. Usage: statistics_bench [work folder] [a|b|c]   (default
// /tmp/statistics-bench; the files are kept there and reused by later runs; a letter runs that
// part alone)

#include "BenchFigures.h"
#include "BenchRecordFile.h"
#include "platform/Database.h"
#include "platform/Prompter.h"
#include "query/RecordCsvExport.h"
#include "query/RecordFileSource.h"
#include "statistics/ProductHistory.h"
#include "statistics/StatisticsRun.h"
#include "statistics/YieldCalculator.h"
#include "statistics/frmStatistics.h"

#include <QApplication>
#include <QDate>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTime>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
// Password given to every record file the bench makes, opens, copies and exports, so all three
// parts read the files that makeFile wrote.
const QString kPassword = QStringLiteral("bench-password");
// Records in big.mdb, the file that parts (a) and (c) read.
constexpr qint64 kBigRecords = 1'000'000;
// Records in small.mdb, which part (b) copies and part (c) exports to compare peak memory with the
// big file.
constexpr qint64 kFileRecords = 100'000;
constexpr int kHistoryFiles = 20;
constexpr int kDays = 30;
// Runs behind each median in parts (a) and (b); part (c) uses its own count of three.
constexpr int kRuns = 5;
const QDate kFirstDay(2024, 6, 1);

// Records in date order over 30 days; every tenth is the retest of the product before it; one
// in seven fails, on one of its six items.
void insertRecord(BenchRecordFile& file, qint64 row, qint64 records) {
    // Spreads the rows evenly over the 30 days, multiplying before dividing so integer division
    // keeps the precision: with 1,000,000 records, row 500,000 gives 500,000 × 30 × 86400 /
    // 1,000,000 = 1,296,000 s, which is day 15 at 00:00:00. The largest product, about 2.6e12,
    // fits in qint64.
    const qint64 secondOfRange = row * kDays * 86400 / records;
    const QDate day = kFirstDay.addDays(secondOfRange / 86400);
    const QString date = day.toString(QStringLiteral("yyyyMMdd"));
    const QString time = QTime(0, 0).addSecs(int(secondOfRange % 86400)).toString(u"hh:mm:ss");
    // A row ending in 9 repeats the product number of the row before it: row 19 is the retest of
    // product 18.
    const qint64 product = row % 10 == 9 ? row - 1 : row;
    // Rows that are multiples of 7 fail; rows 0, 7, 14 and so on.
    const bool passed = row % 7 != 0;
    // The key joins the fixed prefix, the date, the time and the product number; consecutive rows
    // differ by at least two seconds when there are 1,000,000 records, so a retest does not share
    // its product's time.
    file.bindText(1, QStringLiteral("A01%1%2P%3").arg(date, time).arg(product));
    file.bindText(2, QStringLiteral("华南电器"));
    file.bindText(3, QStringLiteral("A01"));
    file.bindText(4, date);
    file.bindText(5, time);
    file.bindText(6, QStringLiteral("产品%1型").arg(row % 10));
    file.bindText(7, QStringLiteral("T%1").arg(row % 50));
    // Product number and barcode are zero-padded to 7 and 8 digits: product 50008 gives P0050008
    // and BC00050008.
    file.bindText(8, QStringLiteral("P%1").arg(product, 7, 10, QLatin1Char('0')));
    file.bindText(9, QStringLiteral("BC%1").arg(product, 8, 10, QLatin1Char('0')));
    for (int column = 10; column <= 14; ++column) {
        file.bindText(column, QStringLiteral("信息%1").arg(column));
    }
    // Whole-test verdict, 1 for pass and 0 for fail.
    file.bindInt(15, passed);
    for (int column = 16; column <= 18; ++column) {
        file.bindText(column, QString());
    }
    // Six item slots of eight columns each, from column 19: slot 0 covers 19 to 26 and slot 5
    // covers 59 to 66.
    for (int slot = 0; slot < 6; ++slot) {
        const int at = 19 + 8 * slot;
        // row % 6 is always 0 to 5, so each failing record has exactly one failing item: row 14
        // fails on slot 2.
        const bool itemFailed = !passed && row % 6 == slot;
        file.bindInt(at, slot + 1);
        file.bindText(at + 1, QStringLiteral("1500V"));
        // The failing current, 25.00mA, lies above the 20.00mA bound in column at + 6; passing
        // items read 18.00mA.
        file.bindText(at + 2, itemFailed ? QStringLiteral("25.00mA") : QStringLiteral("18.00mA"));
        file.bindInt(at + 3, !itemFailed);
        file.bindText(at + 4, QStringLiteral("3s"));
        file.bindText(at + 5, QStringLiteral("1500V"));
        file.bindText(at + 6, QStringLiteral("20.00mA"));
        file.bindText(at + 7, QStringLiteral("冷态"));
    }
    // Writes the row whose columns were just bound.
    file.store();
}

// Builds the file only when it is missing, so later runs reuse it. It is written under a
// ".building" name and renamed afterwards, so a build cut short never leaves a file under the
// final name.
void makeFile(const QString& path, qint64 records) {
    if (QFile::exists(path)) {
        return;
    }
    std::printf("making %lld records in %s ...\n", static_cast<long long>(records),
                path.toUtf8().constData());
    std::fflush(stdout);
    const QString building = path + QStringLiteral(".building");
    {
        BenchRecordFile file(building, kPassword);
        for (qint64 row = 0; row < records; ++row) {
            insertRecord(file, row, records);
        }
    }
    QFile::rename(building, path);
}

// Covers the first day through day 30 inclusive, hence kDays - 1; the three optional fields stay
// empty.
StatisticsScope thirtyDays() {
    return {kFirstDay.toString(u"yyyyMMdd"), kFirstDay.addDays(kDays - 1).toString(u"yyyyMMdd"),
            std::nullopt, std::nullopt, std::nullopt};
}

// Any message ends the bench with exit code 1 after printing it, so a prompt cannot leave the
// timed loop waiting; file dialogs answer with no file.
class SilentPrompter final : public Prompter {
public:
    PromptAnswer message(const QString& title, const QString& text, PromptIcon,
                         PromptButtons) override {
        std::fprintf(stderr, "message: %s %s\n", title.toUtf8().constData(),
                     text.toUtf8().constData());
        std::exit(1);
    }
    std::optional<QString> openFileName(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    std::optional<QString> saveFileName(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
};

// Processor time of every thread of this program, which a busy machine does not stretch.
double cpuMs() {
    timespec now{};
    // CLOCK_PROCESS_CPUTIME_ID adds up the time of all threads, including any worker threads of
    // the statistics run.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

// Wall and processor times of the same runs, each as its lowest and its median.
struct Timings {
    std::vector<double> wall;
    std::vector<double> cpu;

    // Pushes to both vectors together, so wall and cpu always hold one entry per run.
    void add(double wallMs, double cpuMsSpent) {
        wall.push_back(wallMs);
        cpu.push_back(cpuMsSpent);
    }
    void print(const char* what) const {
        std::printf("  %-24s wall min %7.1f median %7.1f ms, cpu min %7.1f median %7.1f ms\n", what,
                    *std::min_element(wall.begin(), wall.end()), BenchFigures::median(wall),
                    *std::min_element(cpu.begin(), cpu.end()), BenchFigures::median(cpu));
    }
};

void benchStatistics(const QString& path) {
    Database database;
    // Read-only access, so repeated runs leave the file as makeFile wrote it.
    database.open(path, kPassword, Database::Access::ReadOnly);
    std::vector<Timings> stages(YieldCalculator::kStages);
    for (int run = 0; run < kRuns; ++run) {
        auto start = Clock::now();
        double cpuStart = cpuMs();
        // The callback runs as each stage ends with its 1-based number, hence stage - 1. It
        // restarts both clocks, so each figure covers one stage alone and not the time since the
        // run began.
        YieldCalculator::compute(database, thirtyDays(), {}, [&](int stage) {
            stages[size_t(stage - 1)].add(BenchFigures::msSince(start), cpuMs() - cpuStart);
            start = Clock::now();
            cpuStart = cpuMs();
        });
    }
    // One name per stage, in the order compute reports them.
    const char* names[] = {"step per day", "step failures by kind", "step first-pass yield"};
    for (int i = 0; i < YieldCalculator::kStages; ++i) {
        stages[size_t(i)].print(names[i]);
    }

    SilentPrompter prompter;
    frmStatistics window(kPassword, prompter);
    window.setPath(path);
    window.dtpFirst()->setDate(kFirstDay);
    window.dtpLast()->setDate(kFirstDay.addDays(kDays - 1));
    window.show();
    // Lets the shown window handle its pending events before the first timed run.
    QApplication::processEvents();
    Timings filled;
    for (int run = 0; run < kRuns; ++run) {
        bool done = false;
        // Connected anew in each run and disconnected at its end. Without that, an earlier lambda
        // would still write to a `done` that no longer exists.
        const auto connection = QObject::connect(&window.run(), &StatisticsRun::finished, &window,
                                                 [&] { done = true; });
        const auto start = Clock::now();
        const double cpuStart = cpuMs();
        // The click starts the run; the loop then sleeps in the event loop until finished is
        // emitted.
        window.cmdRun()->click();
        while (!done) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        // Handles events posted while the run finished, so filling the window counts in the
        // figure.
        QApplication::processEvents();
        filled.add(BenchFigures::msSince(start), cpuMs() - cpuStart);
        QObject::disconnect(connection);
    }
    std::printf("(a) statistics of %lld records, %d days, to the filled window: %.1f ms "
                "(aim < 1000)\n",
                static_cast<long long>(kBigRecords), kDays, BenchFigures::median(filled.wall));
    filled.print("to the filled window");
}

void benchHistory(const QString& folder, const QString& source) {
    QDir(folder).mkpath(QStringLiteral("."));
    // Copies the small file to h00.mdb through h19.mdb and keeps any copy already there.
    for (int i = 0; i < kHistoryFiles; ++i) {
        const QString copy =
            QDir(folder).filePath(QStringLiteral("h%1.mdb").arg(i, 2, 10, QLatin1Char('0')));
        if (!QFile::exists(copy)) {
            QFile::copy(source, copy);
        }
    }
    std::vector<double> times;
    size_t found = 0;
    for (int run = 0; run < kRuns; ++run) {
        const auto start = Clock::now();
        // In each copy the barcode is carried by rows 50008 and 50009. Row 50008 fails, since
        // 50008 = 7 × 7144, and row 50009 is its retest and passes, so a full search finds 40
        // tests.
        const ProductHistory::Result result =
            ProductHistory::find(QStringLiteral("BC00050008"), QString(),
                                 ProductHistory::recordFiles(folder, {}), kPassword);
        times.push_back(BenchFigures::msSince(start));
        // The count printed is the one from the last run.
        found = result.entries.size();
    }
    std::printf("(b) history of one barcode over %d files of %lld records: %.1f ms, %zu tests "
                "found (aim < 200)\n",
                kHistoryFiles, static_cast<long long>(kFileRecords), BenchFigures::median(times),
                found);
}

// Runs `work` in a child process; returns its wall time in ms and its peak memory in kB.
template <typename Work> std::pair<double, long> inChild(Work work) {
    // The clock starts before fork, so the wall time includes creating the child and, for sqlite3,
    // loading it.
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        work();
        // _exit leaves without running the child's atexit handlers or static destructors, which
        // belong to the parent's copy of the program.
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    // wait4 fills in the child's resource use; on Linux ru_maxrss is its peak resident size in
    // kilobytes.
    wait4(pid, &status, 0, &usage);
    // A child ended by a signal or with a non-zero code stops the whole bench.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "child failed\n");
        std::exit(1);
    }
    return {BenchFigures::msSince(start), usage.ru_maxrss};
}

std::pair<double, long> exportOurs(const QString& path, const QString& out) {
    return inChild([&] {
        RecordFileSource source(kPassword);
        source.open(path);
        QFile file(out);
        if (!file.open(QIODevice::WriteOnly)) {
            _exit(1);
        }
        // Empty conditions select every record, which are written as CSV into the open file.
        RecordCsvExport::write(*source.find(QueryConditions{}), file);
    });
}

std::pair<double, long> exportBySqlite3(const QString& path, const QString& out) {
    return inChild([&] {
        const int fd = open(out.toUtf8().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Points the child's stdout at the output file, so sqlite3 writes its CSV there.
        dup2(fd, 1);
        const QByteArray file = path.toUtf8();
        // execlp searches PATH for sqlite3 and returns only if it could not start it, which ends
        // the child with code 1.
        execlp("sqlite3", "sqlite3", "-readonly", "-csv", "-header", file.constData(),
               "SELECT * FROM record ORDER BY rowid", static_cast<char*>(nullptr));
        _exit(1);
    });
}

void benchCsv(const QString& big, const QString& small, const QString& folder) {
    const QString out = QDir(folder).filePath(QStringLiteral("export.csv"));
    std::vector<double> ours;
    std::vector<double> theirs;
    long oursKb = 0;
    long theirsKb = 0;
    // The two exports alternate, so both see the same machine load. Each overwrites the same
    // output file, and the peak memory kept is that of the last run.
    for (int run = 0; run < 3; ++run) {
        const auto [ms, kb] = exportOurs(big, out);
        ours.push_back(ms);
        oursKb = kb;
        const auto [sqliteMs, sqliteKb] = exportBySqlite3(big, out);
        theirs.push_back(sqliteMs);
        theirsKb = sqliteKb;
    }
    // If memory stays flat, this peak lies close to the one for ten times the records.
    const long smallKb = exportOurs(small, out).second;
    QFile::remove(out);
    std::printf("(c) CSV of %lld records: ours %.0f ms (peak %ld kB), sqlite3 -csv %.0f ms "
                "(peak %ld kB): %.2fx (aim <= 1.5x)\n",
                static_cast<long long>(kBigRecords), BenchFigures::median(ours), oursKb,
                BenchFigures::median(theirs), theirsKb,
                BenchFigures::median(ours) / BenchFigures::median(theirs));
    std::printf("    peak memory exporting %lld records: %ld kB, %lld records: %ld kB\n",
                static_cast<long long>(kFileRecords), smallKb, static_cast<long long>(kBigRecords),
                oursKb);
}

} // namespace

int main(int argc, char** argv) {
    // Set before QApplication is constructed, since the platform is chosen then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QString work =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/statistics-bench");
    QDir(work).mkpath(QStringLiteral("."));
    const QString big = QDir(work).filePath(QStringLiteral("big.mdb"));
    const QString small = QDir(work).filePath(QStringLiteral("small.mdb"));
    makeFile(big, kBigRecords);
    makeFile(small, kFileRecords);
    // With no letter all three parts run; a letter other than a, b or c runs none of them, though
    // the files are still made.
    const QString part = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (part.isEmpty() || part == u"a") {
        benchStatistics(big);
    }
    if (part.isEmpty() || part == u"b") {
        benchHistory(QDir(work).filePath(QStringLiteral("history")), small);
    }
    if (part.isEmpty() || part == u"c") {
        benchCsv(big, small, work);
    }
    return 0;
}
