// Figures of the record query on a record database of a million records, printed, each beside
// the sqlite3 command-line tool running the same query on the same file:
//  (a) opening the file in the query window until the count message and the first record show;
//  (b) "查  询" with a barcode condition until the record found is shown;
//  (c) "查  询" with a product-name prefix that matches a tenth of the records;
//  (d) the memory of the program after browsing 1,000 records with "下一条".
// Each figure is taken in a child process of its own (the real window, offscreen), so that its
// time and memory are its own; medians of several runs.
// Usage: query_bench [work folder] [records]   (defaults: /tmp/query-bench, 1000000; the big
// file is kept in the work folder and reused by later runs)

#include "BenchFigures.h"
#include "BenchRecordFile.h"
#include "common/AppError.h"
#include "common/AppState.h"
#include "platform/Prompter.h"
#include "query/RecordFileSource.h"
#include "query/frmParaCheck.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
// The same password is used to build the record file here and, in every child, to open it through
// RecordFileSource, so the child can read the file it is given.
const QString kPassword = QStringLiteral("bench-password");
// Every figure, whether ours or the sqlite3 tool's, is the median over this many runs, each in a
// separate process.
constexpr int kRuns = 7;
// This is the number of "下一条" clicks in --browse mode. The child divides the total time by it to
// report milliseconds a step, and the sqlite3 comparison fetches the same number of single
// records.
constexpr int kBrowsed = 1000;
// A tenth of the records carry each of ten product names.
const char* const kPrefix = "产品3";

// Reads the stored count from the row_counts table instead of counting the record table. The
// result stays -1 when the statement cannot be prepared or yields no row, so makeBigFile then
// builds the file again.
qint64 recordsIn(const QString& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* count = nullptr;
    qint64 n = -1;
    if (sqlite3_prepare_v2(db, "SELECT n FROM row_counts WHERE name = 'record'", -1, &count,
                           nullptr) == SQLITE_OK &&
        sqlite3_step(count) == SQLITE_ROW) {
        n = sqlite3_column_int64(count, 0);
    }
    sqlite3_finalize(count);
    sqlite3_close(db);
    return n;
}

void makeBigFile(const QString& path, qint64 records) {
    // A kept file is reused only when its stored count equals the count asked for; for example, a
    // file of 1000000 records is built again for a run asking 500000.
    if (QFile::exists(path) && recordsIn(path) == records) {
        return;
    }
    std::printf("making %lld records in %s ...\n", static_cast<long long>(records),
                path.toUtf8().constData());
    // Flushing makes the notice appear before the long fill even when stdout is a pipe and
    // therefore buffered.
    std::fflush(stdout);
    BenchRecordFile file(path, kPassword);
    for (qint64 row = 0; row < records; ++row) {
        // Rows 0 to records-1 are stored, so the barcode that main asks for, barcodeOf(records /
        // 2), belongs to a record in the middle of the file.
        file.storeTypical(row);
    }
}

// Answers the open dialog with the file under test.
class ChosenFile final : public Prompter {
public:
    explicit ChosenFile(QString path) : path_(std::move(path)) {}
    // Any message box during a measured action counts as failure. The text goes to stderr and the
    // child exits with 1, which leaves the parent nothing to parse, so the parent stops too.
    PromptAnswer message(const QString& title, const QString& text, PromptIcon,
                         PromptButtons) override {
        std::fprintf(stderr, "message: %s %s\n", title.toUtf8().constData(),
                     text.toUtf8().constData());
        std::exit(1);
    }
    // Every open dialog gets the file under test, so clicking cmdOpen opens it without waiting on
    // a user.
    std::optional<QString> openFileName(const QString&, const QString&, const QString&) override {
        return path_;
    }
    // Every save dialog is answered with no file chosen.
    std::optional<QString> saveFileName(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }

private:
    QString path_;
};

// Child: one measured action on the real window; prints "milliseconds rss-kB peak-kB".
int child(const std::string& mode, const QString& path, const QString& value) {
    // A fresh argc/argv keeps the mode, path and value arguments away from QApplication.
    int argc = 1;
    char name[] = "query_bench";
    char* argv[] = {name, nullptr};
    // This must be set before QApplication is constructed, so the real window runs with no
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    AppState app;
    ChosenFile prompter(path);
    frmParaCheck window(std::make_unique<RecordFileSource>(kPassword), app, prompter);
    window.show();
    // Pending show events are handled before any clock starts, so the first paint is not counted
    // in the timed action.
    QApplication::processEvents();
    double ms = 0;
    if (mode == "--open") {
        const auto start = Clock::now();
        window.cmdOpen()->click();
        ms = BenchFigures::msSince(start);
    } else if (mode == "--barcode" || mode == "--prefix") {
        window.cmdOpen()->click();
        // Box 4 holds the barcode condition and box 1 the product name. Ticking the box and
        // filling its text come before the clock starts, so only the Command2 click is timed.
        const int box = mode == "--barcode" ? 4 : 1;
        window.Check(box)->click();
        window.TXT(box)->setText(value);
        const auto start = Clock::now();
        window.Command2()->click();
        ms = BenchFigures::msSince(start);
    } else if (mode == "--browse") {
        window.cmdOpen()->click();
        const auto start = Clock::now();
        for (int i = 0; i < kBrowsed; ++i) {
            window.CmdNext()->click();
        }
        // The figure is the mean time of one step: the total divided by 1,000 clicks.
        ms = BenchFigures::msSince(start) / kBrowsed;
    }
    QApplication::processEvents();
    // An empty lbl(2) is taken to mean no record was shown. "--idle" matches no branch above, so
    // nothing is opened, ms stays 0, and its empty label is accepted.
    if (window.lbl(2)->text().isEmpty() && mode != "--idle") {
        std::fprintf(stderr, "nothing shown after %s\n", mode.c_str());
        return 1;
    }
    // The fourth field, the text of lbl(6), is kept by the parent as the message printed under
    // each figure.
    std::printf("%f %ld %ld %s\n", ms, BenchFigures::statusKb("VmRSS:"),
                BenchFigures::statusKb("VmHWM:"), window.lbl(6)->text().toUtf8().constData());
    return 0;
}

// Runs a program with pipes on stdin and stdout, writes the input, then reads stdout until end of
// file. stderr is left shared, and the exit status is not looked at, so callers judge a run only
// by its output.
std::string runCaptured(const std::vector<std::string>& args, const std::string& input = {}) {
    int toChild[2];
    int fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) {
        std::exit(1);
    }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(toChild[0], STDIN_FILENO);
        dup2(fromChild[1], STDOUT_FILENO);
        close(toChild[1]);
        close(fromChild[0]);
        std::vector<char*> argv;
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        // If exec fails, the child exits with 127 and writes nothing, which makes the parsing in
        // ours fail.
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    if (!input.empty() && write(toChild[1], input.data(), input.size()) < 0) {
        std::exit(1);
    }
    // Closing the write end gives the child end of file on stdin, so sqlite3 stops after the last
    // statement.
    close(toChild[1]);
    std::string output;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(fromChild[0], buffer, sizeof buffer)) > 0) {
        output.append(buffer, size_t(n));
    }
    close(fromChild[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return output;
}

// ms is per action, or per step when browsing; the memory figures are in MB; message is the lbl(6)
// text.
struct Figures {
    double ms;
    double rssMb;
    double peakMb;
    std::string message;
};

// Runs this program in child mode kRuns times. The value goes along even when empty, so argv[3] is
// then an empty string.
Figures ours(const std::string& self, const std::string& mode, const std::string& file,
             const std::string& value = {}) {
    std::vector<double> ms, rss, peak;
    std::string message;
    for (int run = 0; run < kRuns; ++run) {
        const std::string out = runCaptured({self, mode, file, value});
        double a = 0;
        long b = 0, c = 0;
        char text[512] = {};
        // At least ms, RSS and peak must parse; the message is optional and limited to 511
        // characters. For example, "12.5 40960 51200 done" gives 12.5 ms, 40.0 MB and 50.0 MB.
        if (std::sscanf(out.c_str(), "%lf %ld %ld %511[^\n]", &a, &b, &c, text) < 3) {
            std::fprintf(stderr, "child %s failed: %s\n", mode.c_str(), out.c_str());
            std::exit(1);
        }
        ms.push_back(a);
        rss.push_back(double(b) / 1024.0);
        peak.push_back(double(c) / 1024.0);
        // Only the last run's message is kept.
        message = text;
    }
    return {BenchFigures::median(ms), BenchFigures::median(rss), BenchFigures::median(peak),
            message};
}

// The sqlite3 tool's own timing of the statements ("Run Time: real"), summed; median of runs.
double sqliteCli(const std::string& file, const std::string& statements) {
    // With ".timer on", sqlite3 prints a "Run Time: real" line after each statement. These are
    // summed in milliseconds: for example, 0.012 and 0.003 give 15 ms. The offset 15 is the length
    // of "Run Time: real ".
    std::vector<double> totals;
    for (int run = 0; run < kRuns; ++run) {
        const std::string out =
            runCaptured({"sqlite3", "-readonly", file}, ".timer on\n" + statements + "\n");
        double total = 0;
        for (size_t at = out.find("Run Time: real "); at != std::string::npos;
             at = out.find("Run Time: real ", at + 1)) {
            total += std::atof(out.c_str() + at + 15) * 1000.0;
        }
        totals.push_back(total);
    }
    return BenchFigures::median(totals);
}

void line(const char* what, const Figures& figures, const char* aim) {
    std::printf("%-52s %9.2f ms  (aim %s)   RSS %5.1f MB, peak %5.1f MB\n", what, figures.ms, aim,
                figures.rssMb, figures.peakMb);
    std::printf("%52s lbl6: %s\n", "", figures.message.c_str());
}

void cli(const char* what, double ms) {
    std::printf("%-52s %9.2f ms\n", what, ms);
}
} // namespace

int main(int argc, char** argv) {
    try {
        // Child mode is chosen when argv[1] begins with "--" and a path follows. A parent run
        // passes a work folder there instead.
        if (argc >= 3 && std::string(argv[1]).rfind("--", 0) == 0) {
            return child(argv[1], QString::fromLocal8Bit(argv[2]),
                         argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString());
        }
        const QDir work(argc > 1 ? QString::fromLocal8Bit(argv[1])
                                 : QStringLiteral("/tmp/query-bench"));
        const qint64 records = argc > 2 ? std::atoll(argv[2]) : 1'000'000;
        // "." makes mkpath create the work folder itself.
        work.mkpath(QStringLiteral("."));
        const QString big = work.filePath(QStringLiteral("records.mdb"));
        makeBigFile(big, records);
        const std::string self = argv[0];
        const std::string file = big.toStdString();
        const std::string code = BenchRecordFile::barcodeOf(records / 2).toStdString();

        std::printf("record database of %lld records, %.0f MB; medians of %d runs, each in a "
                    "process of its own, the real window offscreen\n\n",
                    static_cast<long long>(records), double(QFile(big).size()) / 1048576.0, kRuns);
        line("(a) 打开: file opened, count and first record shown", ours(self, "--open", file),
             "< 50 ms");
        cli("    sqlite3: count(*), first record",
            sqliteCli(file, "SELECT count(*) FROM record;\n"
                            "SELECT * FROM record ORDER BY rowid LIMIT 1;"));
        line("(b) 查询 by barcode until the record shows", ours(self, "--barcode", file, code),
             "< 20 ms");
        cli("    sqlite3: rowids found, then the first record",
            sqliteCli(file, "SELECT rowid FROM record WHERE productbarcode = '" + code +
                                "' ORDER BY rowid;\nSELECT * FROM record WHERE productbarcode = '" +
                                code + "' ORDER BY rowid LIMIT 1;"));
        line("(c) 查询 by a product-name prefix matching 10%",
             ours(self, "--prefix", file, kPrefix), "< 300 ms");
        // The range from '产品3' up to '产品4' holds every text beginning with 产品3 under SQLite's
        // default byte-wise ordering.
        cli("    sqlite3: the same range, rowids and first record",
            sqliteCli(file, std::string("SELECT rowid FROM record WHERE productname >= '") +
                                kPrefix +
                                "' AND productname < '产品4' ORDER BY rowid;\n"
                                "SELECT * FROM record WHERE productname >= '" +
                                kPrefix + "' AND productname < '产品4' ORDER BY rowid LIMIT 1;"));
        // The LIKE form is timed for comparison only, as a count.
        cli("    sqlite3: the described LIKE statement, count only",
            sqliteCli(file, std::string("SELECT count(*) FROM record WHERE ProductName like '") +
                                kPrefix + "%';"));
        const Figures browsed = ours(self, "--browse", file);
        std::printf("%-52s %9.3f ms a step   RSS %5.1f MB (aim < 60 MB), peak %5.1f MB\n",
                    "(d) 下一条 1,000 times after opening", browsed.ms, browsed.rssMb,
                    browsed.peakMb);
        // This child opens nothing, so its RSS is the memory of the window alone, to set beside
        // (d).
        const Figures idle = ours(self, "--idle", file);
        std::printf("%-52s %12s   RSS %5.1f MB\n", "    the same window with no file open", "",
                    idle.rssMb);
        cli("    sqlite3: 1,000 records one by one by rowid", sqliteCli(file, [] {
                std::string steps;
                // Rowids 2 to 1001 are fetched one statement each, as 1,000 steps would go past
                // the first record.
                for (int i = 2; i <= kBrowsed + 1; ++i) {
                    steps += "SELECT * FROM record WHERE rowid = " + std::to_string(i) + ";\n";
                }
                return steps;
            }()));
    } catch (const AppError& error) {
        // An AppError from building or reading the file ends the run with its number and
        // description.
        std::fprintf(stderr, "query_bench: %d %s\n", error.number(),
                     error.description().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
