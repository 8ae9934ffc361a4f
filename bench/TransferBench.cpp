// Figures of the manual send, printed, never asserted: 1,000 queued records (50 batches of 20)
// sent to a local FTP server (pyftpdlib), beside the curl command-line tool uploading the same 50
// files one after another; the longest event the window thread handled during the send; and the
// resident memory before, during and after it.
// Run as build/bin/transfer_bench [records]; the default is 1000.

#include "BenchFigures.h"
#include "common/AppState.h"
#include "platform/OrderedJobRunner.h"
#include "records/EndOfTestPipeline.h"
#include "records/FinishedTest.h"
#include "records/TestRecord.h"
#include "support/FtpServerProcess.h"
#include "support/RecordingPrompter.h"
#include "support/ShippedAppDir.h"
#include "transfer/CurlFtpClient.h"
#include "transfer/PendingQueue.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <time.h>

namespace {

// Times every event the window thread handles from the event loop (nested deliveries count in
// the outer one), by the wall clock and by the thread's own CPU time: on a loaded machine the
// wall clock also counts the time the thread waited for a core.
class TimedApplication : public QCoreApplication {
public:
    using QCoreApplication::QCoreApplication;

    // Only the outermost delivery is timed, with depth_ counting the nesting. The longest wall
    // time and the longest CPU time are kept apart, so they may come from different events.
    bool notify(QObject* receiver, QEvent* event) override {
        if (depth_++ > 0) {
            const bool handled = QCoreApplication::notify(receiver, event);
            --depth_;
            return handled;
        }
        QElapsedTimer clock;
        clock.start();
        const qint64 cpuBefore = threadCpuNs();
        const bool handled = QCoreApplication::notify(receiver, event);
        longestCpuNs_ = std::max(longestCpuNs_, threadCpuNs() - cpuBefore);
        longestNs_ = std::max(longestNs_, clock.nsecsElapsed());
        --depth_;
        return handled;
    }

    // Called just before CmdSend, so the queuing work done before it is left out of the figures.
    void resetLongest() {
        longestNs_ = 0;
        longestCpuNs_ = 0;
    }
    double longestMs() const { return static_cast<double>(longestNs_) / 1e6; }
    double longestCpuMs() const { return static_cast<double>(longestCpuNs_) / 1e6; }

private:
    // CPU time of the calling thread only, in nanoseconds.
    static qint64 threadCpuNs() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<qint64>(now.tv_sec) * 1000000000 + now.tv_nsec;
    }

    int depth_ = 0;
    qint64 longestNs_ = 0;
    qint64 longestCpuNs_ = 0;
};

// Every record holds the same fields apart from the product number, for example P00007 for number
// 7, and the key derived from it.
TestRecord benchTest(int number) {
    TestRecord test;
    test.corporation = QStringLiteral("华南电器");
    test.corporationNo = QStringLiteral("A01");
    test.productName = QStringLiteral("电饭煲");
    test.productNo = QStringLiteral("P%1").arg(number, 5, 10, QLatin1Char('0'));
    test.productType = QStringLiteral("CFXB40");
    test.lineNo = QStringLiteral("L3");
    test.testName = QStringLiteral("张三");
    test.testDate = QStringLiteral("20120315");
    test.testTime = QStringLiteral("09:05:07");
    test.productBarcode = QStringLiteral("BC123");
    test.orderNo = QStringLiteral("D77");
    test.checkNo = QStringLiteral("Q8");
    test.blockNum = QStringLiteral("500");
    test.mainId =
        TestRecord::keyOf(test.corporationNo, test.testDate, test.testTime, test.productNo);
    // Every item slot holds the same passing values, numbered from 1.
    for (size_t slot = 0; slot < test.items.size(); ++slot) {
        test.items[slot] = {static_cast<int>(slot) + 1, QStringLiteral("1500V"),
                            QStringLiteral("18.00mA"),  true,
                            QStringLiteral("3s"),       QString(),
                            QStringLiteral("20mA"),     QStringLiteral("0mA")};
    }
    return test;
}

// Returns true as soon as done holds, without processing events if it holds at once. It returns
// false once more than `seconds` have passed, checked after each wake-up.
bool waitUntil(const std::function<bool()>& done, int seconds) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > seconds * 1000LL) {
            return false;
        }
        // Blocks until something happens (the memory sampler ticks every 20 ms), so that the
        // wait takes no core from the worker and the client.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// The same files, uploaded by curl one after another, each in a session of its own.
double curlSeconds(const FtpServerProcess& server, const QStringList& files) {
    // One curl process per file, each with its own login. The first failure stops the loop and
    // returns -1, which makes the printed ratio 0.
    QElapsedTimer clock;
    clock.start();
    int n = 0;
    for (const QString& file : files) {
        QProcess curl;
        curl.start(QStringLiteral("curl"),
                   {QStringLiteral("-sS"), QStringLiteral("-u"),
                    server.userName() + QLatin1Char(':') + server.password(), QStringLiteral("-T"),
                    file,
                    QStringLiteral("ftp://127.0.0.1:%1/curl_%2.dat").arg(server.port()).arg(++n)});
        if (!curl.waitForFinished(60000) || curl.exitCode() != 0) {
            std::fprintf(stderr, "curl failed: %s\n", curl.readAllStandardError().constData());
            return -1;
        }
    }
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    TimedApplication application(argc, argv);
    // At least one record; a count that atoi cannot read gives 0 and so becomes 1.
    const int records = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;

    FtpServerProcess server;
    // Port 0 means the server did not start.
    if (server.port() == 0) {
        std::fprintf(stderr, "the FTP server did not start\n");
        return 1;
    }
    ShippedAppDir appDir;
    AppState app;
    app.AppDir = appDir.path();
    // FTP is on and automatic sending off; the timed send is the one that CmdSend starts below.
    app.FTPen = true;
    app.AutoSend = false;
    CurlFtpClient client;
    OrderedJobRunner worker;
    RecordingPrompter prompter;
    const FtpServer to{QStringLiteral("127.0.0.1"), server.port(), server.userName(),
                       server.password(),           false,         QString()};
    // The queue asks for the server through the lambda, which here always returns the same local
    // server.
    PendingQueue queue(app, worker, client, prompter, [&] { return to; });
    queue.open();
    queue.switchTransfer(true);
    EndOfTestPipeline pipeline(worker);
    // The queue is the only step of the pipeline.
    pipeline.setSteps({&queue});

    for (int i = 1; i <= records; ++i) {
        FinishedTest ended;
        ended.record = benchTest(i);
        pipeline.run(ended);
    }
    // Waits until every record run by the pipeline has been queued, so the send starts from a full
    // queue.
    worker.waitForIdle(QDeadlineTimer(QDeadlineTimer::Forever));
    std::printf("queued %d records\n", records);

    // The low, high and before values all start from the same reading.
    long rssLow = BenchFigures::statusKb("VmRSS:");
    long rssHigh = rssLow;
    const long rssBefore = rssLow;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        const long now = BenchFigures::statusKb("VmRSS:");
        rssLow = std::min(rssLow, now);
        rssHigh = std::max(rssHigh, now);
    });
    // Besides sampling memory, the 20 ms timer wakes waitUntil from WaitForMoreEvents so it can
    // recheck its condition.
    sampler.start(20);

    // Batches of 20, rounded up: 1000 records give 50 and 1001 give 51.
    const int batches = (records + 19) / 20;
    application.resetLongest();
    QElapsedTimer clock;
    clock.start();
    queue.CmdSend();
    // The wait ends when the worker is idle, the queue is back to SendIdle and the server holds at
    // least one file per batch. It also ends as soon as any prompt is shown, which is then treated
    // as a failed send, with a limit of 600 s.
    const bool sent = waitUntil(
        [&] {
            return (!worker.busy() && queue.SendState() == SendIdle &&
                    server.fileNames().size() >= batches) ||
                   !prompter.shown.isEmpty();
        },
        600);
    // Read before the sampler stops, so memory sampling ends after the timed figures are taken.
    const double sendSeconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    const double longestMs = application.longestMs();
    const double longestCpuMs = application.longestCpuMs();
    sampler.stop();
    if (!sent || !prompter.shown.isEmpty()) {
        std::fprintf(stderr, "the send did not complete: %s\n",
                     prompter.texts().join(QLatin1Char(' ')).toLocal8Bit().constData());
        return 1;
    }

    // Copies the files the server received into a temporary folder, so that curl uploads the same
    // bytes.
    QTemporaryDir copies;
    QStringList files;
    for (const QString& name : server.fileNames()) {
        const QString copy = copies.filePath(name);
        QFile::copy(server.folder() + QLatin1Char('/') + name, copy);
        files.append(copy);
    }
    const double curl = curlSeconds(server, files);

    // The per-batch time divides by the number of files found on the server.
    std::printf("manual send: %d records in %lld files: %.3f s (%.1f ms a batch)\n", records,
                static_cast<long long>(files.size()), sendSeconds,
                sendSeconds * 1000 / static_cast<double>(files.size()));
    std::printf("curl, the same %lld files one after another: %.3f s; ratio %.2f\n",
                static_cast<long long>(files.size()), curl, curl > 0 ? sendSeconds / curl : 0.0);
    std::printf("longest event on the window thread during the send: %.3f ms (%.3f ms of CPU)\n",
                longestMs, longestCpuMs);
    std::printf("resident memory: %ld kB before, %ld-%ld kB during, %ld kB after\n", rssBefore,
                rssLow, rssHigh, BenchFigures::statusKb("VmRSS:"));
    return 0;
}
