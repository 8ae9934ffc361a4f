// The quality board under a factory's load: STATIONS stations each storing a test every 30 s
// (and a heartbeat every 10 s) into one cluster, PAGES open pages on the live stream. Prints the
// time from a record's INSERT (sent, so its commit is inside the figure) to its row arriving on
// every open page (median, 99th percentile, most), the board's CPU share of one core, and its
// memory at the start, every ten minutes (so that a slow growth over an hour shows) and at the end.
//   build/bin/board_bench [minutes (default 3)] [stations (100)] [pages (50)]
#include "BenchFigures.h"
#include "central/CentralSettings.h"
#include "central/PgConnection.h"
#include "support/BuiltFiles.h"
#include "support/PostgresCluster.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
// paced() divides this by the station count, so 100 stations give one insert every 300 ms.
constexpr auto kTestEvery = std::chrono::milliseconds(30000);
// With 100 stations, this gives one heartbeat upsert every 100 ms.
constexpr auto kBeatEvery = std::chrono::milliseconds(10000);
// How often a memory and CPU line is printed while the benchmark runs.
constexpr auto kReportEvery = std::chrono::minutes(10);

// One test id seen on a page, stamped with the time its chunk of the stream was received.
struct Arrival {
    qint64 id;
    Clock::time_point at;
};

// One open page: the live stream read over a plain socket; each test's id and when it came.
class Page {
public:
    Page(quint16 port, std::atomic<bool>& stop) : stop_(stop) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // With a one-second receive timeout, read() checks stop_ at least once a second even when
        // the stream is quiet.
        timeval wait{1, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            std::perror("connect");
            return;
        }
        // The reply is read as one long stream whose events end with a blank line.
        const std::string request = "GET /live HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        if (::write(fd_, request.data(), request.size()) < 0) {
            std::perror("write");
        }
        // Pages live in unique_ptr in main, so the `this` captured here keeps pointing at the same
        // object.
        thread_ = std::thread([this] { read(); });
    }
    // The thread is joined before the socket is closed, so recv never runs on a closed descriptor.
    ~Page() {
        finish();
        ::close(fd_);
    }
    // After the stop: waits for the reading thread, whose recv wakes every second.
    void finish() {
        // This is false when connect failed, or after an earlier finish(), so calling finish()
        // from main and then from the destructor is harmless.
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    const std::vector<Arrival>& arrivals() const { return arrivals_; }
    bool opened() const { return opened_; }

private:
    void read() {
        std::string pending;
        char buffer[65536];
        // The loop ends on stop or when the server closes the stream (recv returns 0). A timeout
        // or error (negative) only goes round to check stop_ again.
        while (!stop_) {
            const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
            if (got == 0) {
                return;
            }
            if (got < 0) {
                continue;
            }
            // The time is taken before parsing, so every event in this chunk gets the same arrival
            // time and the parsing cost is not counted.
            const Clock::time_point now = Clock::now();
            // This is set by any bytes, including the HTTP header, so it counts pages that got any
            // answer at all.
            opened_ = true;
            pending.append(buffer, static_cast<size_t>(got));
            size_t end;
            // The header ends in "\r\n\r\n", which holds no "\n\n", so the header stays in front
            // of the first event. An incomplete event stays in `pending` until the rest of it
            // arrives.
            while ((end = pending.find("\n\n")) != std::string::npos) {
                take(pending.substr(0, end), now);
                pending.erase(0, end + 2);
            }
        }
    }
    // Only ids between "tests":[ and ],"tiles": are taken. For example,
    // "tests":[{"id":12},{"id":13}],"tiles": adds 12 and 13. stoll reads the digits and stops at
    // the first character that is not a digit.
    void take(const std::string& event, Clock::time_point now) {
        const size_t from = event.find("\"tests\":[");
        const size_t to = event.find("],\"tiles\":");
        if (from == std::string::npos || to == std::string::npos) {
            return;
        }
        for (size_t at = event.find("\"id\":", from); at != std::string::npos && at < to;
             at = event.find("\"id\":", at + 5)) {
            arrivals_.push_back({std::stoll(event.substr(at + 5, 20)), now});
        }
    }

    // Shared with main and every other page; main sets it once to end every reading loop.
    std::atomic<bool>& stop_;
    int fd_ = -1;
    // Written by the reading thread and read by main, so it is atomic.
    std::atomic<bool> opened_{false};
    // Filled only by the reading thread; main reads it only after finish() has joined that thread.
    std::vector<Arrival> arrivals_;
    std::thread thread_;
};

// utime + stime of a process in seconds.
double cpuSeconds(qint64 pid) {
    // The text is split after the last ')' because the command name in brackets may contain
    // spaces. After the split, index 0 is the state field, so indexes 11 and 12 are utime and
    // stime in clock ticks. Dividing by the ticks per second gives seconds.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QList<QByteArray> fields = stat.readAll().split(')').last().trimmed().split(' ');
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) /
           static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Reads a line such as "VmRSS:   12345 kB": after "VmRSS:" it trims and takes the first word,
// 12345. Returns 0 if the process is gone.
long rssKb(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').first().toLong();
        }
    }
    return 0;
}

// Runs `step` with the count of steps before it, one every `gap`, until the stop.
void paced(std::chrono::milliseconds gap, const std::atomic<bool>& stop,
           const std::function<void(long)>& step) {
    // Each step is scheduled from a fixed timetable rather than from when the last step ended, so
    // step time does not add drift. If steps overrun, sleep_until returns at once and later steps
    // run back to back to catch up.
    auto next = Clock::now();
    // stop is checked only before the sleep, so a loop already sleeping when stop is set still
    // runs one more step.
    for (long n = 0; !stop; ++n) {
        std::this_thread::sleep_until(next);
        next += gap;
        step(n);
    }
}

// Takes index floor(p·n), capped at the last value. With 200 values and p = 0.99 this is index
// 198; with 50 values it is index 49, the largest.
double percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(p * values.size()))];
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int minutes = argc > 1 ? std::atoi(argv[1]) : 3;
    const int stations = argc > 2 ? std::atoi(argv[2]) : 100;
    const int pages = argc > 3 ? std::atoi(argv[3]) : 50;
    PostgresCluster cluster;
    cluster.psql(QStringLiteral("CREATE DATABASE central"));
    cluster.psqlFile(QStringLiteral(CENTRAL_SQL_FILE), QStringLiteral("central"));
    // The board logs in as its own role in central_reader, while the stations write as the
    // superuser.
    cluster.psql(QStringLiteral("CREATE ROLE board LOGIN PASSWORD 'bench' IN ROLE central_reader"),
                 QStringLiteral("central"));
    CentralSettings settings;
    settings.host = cluster.host();
    settings.port = QString::number(cluster.port());
    settings.database = QStringLiteral("central");
    settings.user = cluster.superuser();
    settings.password = cluster.superuserPassword();
    settings.sslmode = QStringLiteral("disable");

    QTemporaryDir dir;
    QFile config(dir.filePath(QStringLiteral("board.conf")));
    config.open(QIODevice::WriteOnly);
    // Port 0 lets the system choose a free port; the board prints its address, and the port is
    // parsed from that below.
    config.write(QStringLiteral("[http]\nlisten=127.0.0.1:0\n[database]\nhost=%1\nport=%2\n"
                                "database=central\nuser=board\npassword=bench\nsslmode=disable\n")
                     .arg(settings.host, settings.port)
                     .toUtf8());
    config.close();
    QProcess board;
    // The board's stderr is forwarded to ours, while its stdout is kept so the port can be read
    // from it.
    board.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    board.start(BuiltFiles::program(QStringLiteral("tester-board")),
                {QStringLiteral("--config"), config.fileName()});
    quint16 port = 0;
    // Reads stdout until a text such as ":43817/" appears, which gives port 43817. It gives up
    // once 20 s pass with no output.
    while (port == 0 && board.waitForReadyRead(20000)) {
        const QRegularExpressionMatch match = QRegularExpression(QStringLiteral(":(\\d+)/"))
                                                  .match(QString::fromUtf8(board.readAll()));
        port = match.hasMatch() ? match.captured(1).toUShort() : 0;
    }
    if (port == 0) {
        std::fprintf(stderr, "board_bench: the board did not start\n");
        return 1;
    }

    std::atomic<bool> stop{false};
    std::vector<std::unique_ptr<Page>> open;
    for (int i = 0; i < pages; ++i) {
        // All pages connect before the insert thread starts, so each measured record is expected
        // once on every page.
        open.push_back(std::make_unique<Page>(port, stop));
    }
    // Maps each record id to its send time. The insert thread writes it and main reads it after
    // the threads are joined; the mutex guards both.
    std::map<qint64, Clock::time_point> sent;
    std::mutex sentMutex;
    // The stations' inserts, spread evenly over each 30 s, on one connection; and their
    // heartbeats on another.
    std::thread inserts([&] {
        PgConnection db(settings);
        // With 100 stations the gap is 30000/100 = 300 ms. n % stations cycles through the
        // stations, so n = 205 writes for station5.
        paced(kTestEvery / stations, stop, [&](long n) {
            const QByteArray station = "station" + QByteArray::number(n % stations);
            // The time is taken before exec, so the round trip and the commit count toward each
            // latency.
            const Clock::time_point at = Clock::now();
            const PgResult row = db.exec(
                QStringLiteral("INSERT INTO record (station, mainid, testdate, testtime, "
                               "productbarcode, productname, allpass, kind1, pass1, kind2, pass2) "
                               "VALUES ($1, $2, to_char(now(), 'YYYY-MM-DD'), "
                               "to_char(now(), 'HH24:MI:SS'), $2, 'bench', $3, 1, true, 3, $3) "
                               "RETURNING id"),
                {station, QByteArray("B") + QByteArray::number(n),
                 QByteArray(n % 17 == 0 ? "false" : "true")});
            const std::lock_guard lock(sentMutex);
            // RETURNING id lets the ids that pages report later be matched to their send times.
            sent[row.text(0, 0).toLongLong()] = at;
        });
    });
    std::thread beats([&] {
        PgConnection db(settings);
        // The upsert keeps one status row per station and only moves last_seen after that
        // station's first heartbeat.
        paced(kBeatEvery / stations, stop, [&](long n) {
            db.exec(QStringLiteral("INSERT INTO station_status (station, outbox_waiting) "
                                   "VALUES ($1, 0) ON CONFLICT (station) DO UPDATE SET "
                                   "last_seen = now()"),
                    {"station" + QByteArray::number(n % stations)});
        });
    });

    const qint64 pid = board.processId();
    // A ten-second warm-up before the baseline, so connection setup is left out of CPU and memory.
    // Records sent during it are left out of the figures, because only those at or after `start`
    // count.
    std::this_thread::sleep_for(std::chrono::seconds(10));
    const double cpuStart = cpuSeconds(pid);
    const long rssStart = rssKb(pid);
    const Clock::time_point start = Clock::now();
    long rssMost = rssStart;
    std::printf("  minute 0: board RSS %ld kB\n", rssStart);
    std::fflush(stdout);
    Clock::time_point reportFrom = start;
    double cpuReportFrom = cpuStart;
    // Memory is sampled every 5 s to catch its peak; CPU is read only at report lines and at the
    // end.
    while (Clock::now() - start < std::chrono::minutes(minutes)) {
        std::this_thread::sleep_for(std::chrono::seconds(5));
        rssMost = std::max(rssMost, rssKb(pid));
        if (Clock::now() - reportFrom >= kReportEvery) {
            const double cpuNow = cpuSeconds(pid);
            // 600000 ms gives minute 10. The CPU share is CPU seconds over wall seconds since the
            // last line, so 6 s over 600 s prints 1.0%.
            std::printf("  minute %ld: board RSS %ld kB, CPU %.1f%% of one core since the last "
                        "line\n",
                        static_cast<long>(BenchFigures::msSince(start) / 60000), rssKb(pid),
                        100 * (cpuNow - cpuReportFrom) /
                            (BenchFigures::msSince(reportFrom) / 1000));
            std::fflush(stdout);
            reportFrom = Clock::now();
            cpuReportFrom = cpuNow;
        }
    }
    // The fraction of one core over the whole measured span; it is multiplied by 100 when printed.
    const double cpu = (cpuSeconds(pid) - cpuStart) / (BenchFigures::msSince(start) / 1000.0);
    const long rssEnd = rssKb(pid);
    // The last rows reach the pages before the streams end.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    // Ends the paced loops after their current step, and the page reads within about a second.
    stop = true;
    inserts.join();
    beats.join();
    int opened = 0;
    std::vector<double> latencies;
    size_t expected = 0;
    {
        const std::lock_guard lock(sentMutex);
        for (const auto& [id, at] : sent) {
            // Only records sent after the warm-up are expected.
            expected += at >= start ? 1 : 0;
        }
        for (const std::unique_ptr<Page>& page : open) {
            // Each page's thread is joined before its arrivals are read.
            page->finish();
            opened += page->opened() ? 1 : 0;
            for (const Arrival& arrival : page->arrivals()) {
                const auto found = sent.find(arrival.id);
                // Arrivals with an id never sent, or sent during the warm-up, are skipped. An id
                // seen twice on one page counts twice.
                if (found != sent.end() && found->second >= start) {
                    latencies.push_back(
                        std::chrono::duration<double, std::milli>(arrival.at - found->second)
                            .count());
                }
            }
        }
    }
    board.terminate();
    board.waitForFinished(10000);

    std::printf("board_bench: %d stations (a test every 30 s, a heartbeat every 10 s), %d pages "
                "(%d streaming), %d min\n",
                stations, pages, opened, minutes);
    // For example, 100 stations over 3 minutes send 600 records, so 50 pages expect 30000 rows.
    std::printf("  rows on pages: %zu of %zu expected (records x pages)\n", latencies.size(),
                expected * static_cast<size_t>(pages));
    std::printf("  commit to page: median %.1f ms, p99 %.1f ms, most %.1f ms (aim: p99 < 1000)\n",
                BenchFigures::median(latencies), percentile(latencies, 0.99),
                latencies.empty() ? 0.0 : *std::max_element(latencies.begin(), latencies.end()));
    std::printf("  board CPU: %.1f%% of one core (aim: < 10%%)\n", 100 * cpu);
    std::printf("  board memory (RSS): %ld kB at the start, %ld kB at the end, %ld kB at most\n",
                rssStart, rssEnd, rssMost);
    return 0;
}
