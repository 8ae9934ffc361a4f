// Figures of the tester link on the real main window, printed, never asserted:
//   latency [frames]  last byte of a result frame -> result line updated (median and worst)
//   idle [seconds]    CPU share of one core taken by the 20 ms poll with no traffic: in this
//                     process, and for the real program run offscreen against tester-sim, read
//                     from /proc/<pid>/stat
//   startup           process start -> main window shown, and peak memory
//   endoftest [workbook.xlsx]  with autosave on (beside a copy of the given workbook, e.g. the
//                     100,000-row one that workbook_bench leaves in its work folder): "E", then
//                     result frames 50 ms and 100 ms after it; each must be taken on its own.
//                     Also prints how long the window thread was busy in the event that took "E"
//                     and the longest event it handled while the end-of-test work went on.
//                     Run it on a slow disk by preloading the shim built beside it:
//                       LD_PRELOAD=build/bin/libslowfsync.so build/bin/tester_link_bench endoftest
// Run as build/bin/tester_link_bench [mode] [count|path]; without a mode, the first three.

#include "shell/MainController.h"
#include "shell/frmMain.h"
#include "support/BuiltFiles.h"
#include "support/EventPump.h"
#include "support/PseudoTerminal.h"
#include "support/RecordingPrompter.h"
#include "support/ShippedAppDir.h"
#include "support/TesterSimProcess.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStyleFactory>
#include <QTimer>
#include <QWindow>

#include <QTemporaryFile>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Times every event the window thread handles from the event loop (nested deliveries count in
// the outer one), so the bench can tell how long one handler kept the poll waiting.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        if (depth_++ > 0) {
            const bool handled = QApplication::notify(receiver, event);
            --depth_;
            return handled;
        }
        QElapsedTimer clock;
        clock.start();
        marked_ = false;
        const bool handled = QApplication::notify(receiver, event);
        const qint64 ns = clock.nsecsElapsed();
        --depth_;
        if (marked_) {
            markedNs.push_back(ns);
        } else {
            longestOtherNs = std::max(longestOtherNs, ns);
        }
        return handled;
    }
    // The event being handled is one the bench wants timed on its own.
    void markCurrentEvent() { marked_ = true; }

    std::vector<qint64> markedNs;
    qint64 longestOtherNs = 0;

private:
    int depth_ = 0;
    bool marked_ = false;
};

TimedApplication& timedApp() {
    return *static_cast<TimedApplication*>(QCoreApplication::instance());
}

// What one sync of a small file costs here, so the figures say which disk they were taken on.
double syncMs() {
    QTemporaryFile file;
    if (!file.open()) {
        return -1;
    }
    file.write("x");
    file.flush();
    QElapsedTimer clock;
    clock.start();
    ::fdatasync(static_cast<int>(file.handle()));
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// A main window started on a fresh data folder with its tester line on a pseudo-terminal.
struct Bench {
    explicit Bench(const QString& extraConfig = {}) {
        appDir.writeConfig(
            (QStringLiteral("[ports]\r\nCom1=%1\r\n").arg(tester.devicePath()) + extraConfig)
                .toLocal8Bit());
        controller.startUp();
    }
    ShippedAppDir appDir;
    PseudoTerminal tester;
    frmMain window;
    RecordingPrompter prompter;
    MainController controller{appDir.path(), window, prompter};
};

QByteArray resultFrame(int seconds, int slot = 2) {
    QByteArray frame(13, '\0');
    frame[0] = 'Y';
    frame[2] = static_cast<char>(slot);
    frame[4] = 3;
    frame[6] = static_cast<char>(0xDC);
    frame[7] = 0x05;
    frame[8] = 0x08;
    frame[9] = 0x07;
    frame[10] = static_cast<char>(seconds);
    return frame;
}

void latency(int frames) {
    Bench bench;
    QElapsedTimer clock;
    qint64 sentAt = 0;
    qint64 shownAt = -1;
    QObject::connect(&bench.controller.testRun(), &TestRun::resultLineChanged,
                     [&] { shownAt = clock.nsecsElapsed(); });
    clock.start();
    std::vector<double> ms;
    for (int i = 0; i < frames; ++i) {
        shownAt = -1;
        sentAt = clock.nsecsElapsed();
        bench.tester.send(resultFrame(i % 200));
        pumpEventsUntil([&] { return shownAt >= 0; }, 2s);
        if (shownAt >= 0) {
            ms.push_back(static_cast<double>(shownAt - sentAt) / 1e6);
        }
        // The tester leaves more than the framing window between frames.
        pumpEventsUntil([] { return false; }, 10ms);
    }
    std::sort(ms.begin(), ms.end());
    if (ms.empty()) {
        std::printf("latency: no frame was shown\n");
        return;
    }
    std::printf("latency over %zu frames: median %.1f ms, worst %.1f ms (framing window 40 ms)\n",
                ms.size(), ms[ms.size() / 2], ms.back());
}

struct CpuTime {
    double user;
    double system;
};

CpuTime cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return {static_cast<double>(usage.ru_utime.tv_sec) +
                static_cast<double>(usage.ru_utime.tv_usec) / 1e6,
            static_cast<double>(usage.ru_stime.tv_sec) +
                static_cast<double>(usage.ru_stime.tv_usec) / 1e6};
}

// The event loop left to itself: the test pump wakes every 2 ms and would swamp the figure.
void runEventLoopFor(std::chrono::milliseconds time) {
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

// CPU share over `seconds` of letting the event loop run as it is set up.
void measureIdle(const char* what, int seconds) {
    runEventLoopFor(1s);
    const CpuTime before = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    runEventLoopFor(std::chrono::seconds(seconds));
    const CpuTime after = cpuSeconds();
    const double elapsed = static_cast<double>(wall.elapsed()) / 1000.0;
    const double user = after.user - before.user;
    const double system = after.system - before.system;
    std::printf("%s over %.0f s: %.2f%% of one core (user %.3f s, kernel %.3f s)\n", what, elapsed,
                100.0 * (user + system) / elapsed, user, system);
}

// User and kernel time of a process so far, in seconds, from fields 14 and 15 of its stat line.
double processCpuSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray line = stat.readAll();
    // The command name in parentheses may hold blanks; the fields count from its end.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    const double ticks = static_cast<double>(::sysconf(_SC_CLK_TCK));
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / ticks;
}

// The program as the operator runs it, offscreen, its tester line on the simulated tester.
void idleProgram(int seconds) {
    ShippedAppDir folder;
    const QString link = folder.file(QStringLiteral("tester.tty"));
    TesterSimProcess sim(link,
                         {QStringLiteral("--sysset"), folder.file(QStringLiteral("sysset.mdb"))});
    if (!sim.waitForLink(10s)) {
        std::printf("idle program: the simulated tester did not start\n");
        return;
    }
    folder.writeConfig(QStringLiteral("[ports]\r\nCom1=%1\r\n").arg(link).toLocal8Bit());
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.start(BuiltFiles::program(QStringLiteral("tester")),
                  {QStringLiteral("--appdir"), folder.path()});
    if (!program.waitForStarted(10000)) {
        std::printf("idle program: the program did not start\n");
        return;
    }
    // Past the start-up and the first ticks.
    runEventLoopFor(3s);
    const double before = processCpuSeconds(program.processId());
    QElapsedTimer wall;
    wall.start();
    runEventLoopFor(std::chrono::seconds(seconds));
    const double used = processCpuSeconds(program.processId()) - before;
    const double elapsed = static_cast<double>(wall.elapsed()) / 1000.0;
    std::printf("idle program against tester-sim over %.0f s: %.3f%% of one core (%.2f s of CPU, "
                "clock tick %.0f ms)\n",
                elapsed, 100.0 * used / elapsed, used,
                1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK)));
    program.kill();
    program.waitForFinished(5000);
}

// The bare 20 ms timer beside the whole poll shows what a poll that never sleeps would cost in
// wake-ups alone.
void idle(int seconds) {
    {
        QTimer bare;
        bare.setTimerType(Qt::PreciseTimer);
        bare.start(LinePoll::kIntervalMs);
        measureIdle("bare 20 ms timer, nothing else", seconds);
    }
    {
        Bench bench;
        measureIdle("idle poll of the main window", seconds);
    }
    idleProgram(seconds);
}

// The child shows the main window, says so on stdout and ends; the parent times it from the
// spawn and reads its peak memory.
int startupChild() {
    Bench bench;
    bench.window.show();
    pumpEventsUntil(
        [&] { return bench.window.windowHandle() && bench.window.windowHandle()->isExposed(); },
        5s);
    std::printf("shown\n");
    std::fflush(stdout);
    return 0;
}

void startup(int runs) {
    std::vector<double> ms;
    long peakKb = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("startup-child")});
        child.waitForReadyRead(10000);
        ms.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        child.waitForFinished(10000);
        rusage usage{};
        getrusage(RUSAGE_CHILDREN, &usage);
        peakKb = std::max(peakKb, usage.ru_maxrss);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("start-up to main window shown over %d runs: median %.0f ms, worst %.0f ms; "
                "peak memory %.1f MB\n",
                runs, ms[ms.size() / 2], ms.back(), static_cast<double>(peakKb) / 1024.0);
}

// The end-of-test work must leave the poll free: frames that follow "E" by 50 ms are each taken
// as a read of their own, not merged with the next one, and the event that took "E" is short.
void endOfTest(const QString& bigWorkbook) {
    std::printf("one file sync takes %.1f ms here\n", syncMs());
    ShippedAppDir folder;
    const QString database = folder.file(QStringLiteral("line.mdb"));
    if (!bigWorkbook.isEmpty()) {
        QFile::copy(bigWorkbook, folder.file(QStringLiteral("line.xlsx")));
    }
    Bench bench(QStringLiteral("[system]\r\nautosave=1\r\nsavepath=%1\r\n").arg(database));
    QElapsedTimer clock;
    clock.start();
    qint64 endedAt = -1;
    std::vector<qint64> linesAt;
    QObject::connect(&bench.controller.testRun(), &TestRun::testEnded, [&] {
        endedAt = clock.nsecsElapsed();
        timedApp().markCurrentEvent();
    });
    QObject::connect(&bench.controller.testRun(), &TestRun::resultLineChanged,
                     [&] { linesAt.push_back(clock.nsecsElapsed()); });
    const int rounds = 20;
    int separate = 0;
    std::vector<double> endMs;
    std::vector<double> untilIdleMs;
    TimedApplication& app = timedApp();
    app.markedNs.clear();
    app.longestOtherNs = 0;
    for (int i = 0; i < rounds; ++i) {
        bench.tester.send(QByteArray("Y\0S", 3));
        pumpEventsUntil([] { return false; }, 60ms);
        endedAt = -1;
        linesAt.clear();
        // The tester keeps its own time: a thread of its own sends, whatever the window does.
        std::atomic<qint64> sentE{0};
        std::thread tester([&] {
            sentE = clock.nsecsElapsed();
            bench.tester.send(QByteArray("Y\0E", 3));
            std::this_thread::sleep_for(50ms);
            bench.tester.send(resultFrame(0, 0));
            std::this_thread::sleep_for(50ms);
            bench.tester.send(resultFrame(0, 1));
        });
        pumpEventsUntil([&] { return linesAt.size() >= 2; }, 1s);
        tester.join();
        pumpEventsUntil([&] { return !bench.controller.exporter().ExportBusy(); }, 30s);
        untilIdleMs.push_back(static_cast<double>(clock.nsecsElapsed() - sentE) / 1e6);
        if (endedAt >= 0 && linesAt.size() == 2) {
            ++separate;
            endMs.push_back(static_cast<double>(endedAt - sentE) / 1e6);
        }
    }
    std::vector<qint64> busyNs = app.markedNs;
    std::sort(busyNs.begin(), busyNs.end());
    std::sort(endMs.begin(), endMs.end());
    std::sort(untilIdleMs.begin(), untilIdleMs.end());
    std::printf("end of test with autosave on%s: %d of %d rounds took \"E\" and both frames "
                "after it as reads of their own; \"E\" handled %.1f ms (median) after it was "
                "sent; messages shown: %lld\n",
                bigWorkbook.isEmpty() ? "" : " beside the given workbook", separate, rounds,
                endMs.empty() ? 0.0 : endMs[endMs.size() / 2],
                static_cast<long long>(bench.prompter.shown.size()));
    if (!busyNs.empty()) {
        std::printf("window thread busy in the event that took \"E\": median %.3f ms, worst "
                    "%.3f ms over %zu; longest other event meanwhile %.3f ms; \"E\" sent to "
                    "all work done: median %.0f ms\n",
                    static_cast<double>(busyNs[busyNs.size() / 2]) / 1e6,
                    static_cast<double>(busyNs.back()) / 1e6, busyNs.size(),
                    static_cast<double>(app.longestOtherNs) / 1e6,
                    untilIdleMs[untilIdleMs.size() / 2]);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    TimedApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const QString argument = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    const int count = argument.toInt();
    if (mode == QLatin1String("startup-child")) {
        return startupChild();
    }
    if (mode.isEmpty() || mode == QLatin1String("latency")) {
        latency(count > 0 ? count : 1000);
    }
    if (mode.isEmpty() || mode == QLatin1String("idle")) {
        idle(count > 0 ? count : 60);
    }
    if (mode.isEmpty() || mode == QLatin1String("startup")) {
        startup(count > 0 ? count : 10);
    }
    if (mode == QLatin1String("endoftest")) {
        endOfTest(argument);
    }
    return 0;
}
