/*
 * Runs the built tester-sim program as a child process and talks to it the way the PC side would.
 * RunningSimulator spawns it with its standard output written to a transcript file, waits until
 * its --link path points at a pseudo-terminal, and stops it with SIGTERM on request or when it
 * goes out of scope. openLine opens that link as a raw serial line, and readUntilEnd collects
 * bytes until the closing frame arrives. The first test checks a whole run byte for byte, that the
 * link is gone after exit, and what the transcript recorded. The second checks that a plain file
 * at the link path makes the program exit with status 1 and leaves the file alone.
 */
#include "support/BuiltFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

QByteArray simulatorPath() {
    return QFile::encodeName(BuiltFiles::program(QStringLiteral("tester-sim")));
}

// The real simulator on a pseudo-terminal in a temporary folder, stopped with SIGTERM.
class RunningSimulator {
public:
    // Both paths lie inside the given temporary folder, so each test has its own, and the folder
    // must outlive this object.
    RunningSimulator(const QTemporaryDir& dir, std::vector<std::string> extra)
        : link_(dir.filePath("ttyTester").toStdString()),
          transcript_(dir.filePath("transcript.txt").toStdString()) {
        std::vector<std::string> args{simulatorPath().toStdString(), "--link", link_};
        args.insert(args.end(), extra.begin(), extra.end());
        // argv points into the strings held by args, so args must stay alive until posix_spawn has
        // returned.
        std::vector<char*> argv;
        for (auto& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's standard output goes to the transcript, which is truncated first, so
        // transcript() reads only this run.
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, transcript_.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // posix_spawn takes argv[0] as a path and does no PATH search; a non-zero result leaves
        // spawned_ false, which every test asserts before going on.
        spawned_ = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    // Once a test has waited, stopped_ is set, so the child is not signalled or reaped a second
    // time.
    ~RunningSimulator() {
        if (pid_ > 0 && !stopped_) {
            stop();
        }
    }

    // Until the link leads to a pseudo-terminal (a stale link may be there before).
    bool waitForLink() const {
        const auto deadline = SteadyClock::now() + 10s;
        while (SteadyClock::now() < deadline) {
            // The zeroed buffer and a read size one byte short of it keep target NUL-terminated,
            // because readlink adds no terminator.
            char target[256] = {};
            // Requiring the /dev/pts/ prefix makes a link that already existed, such as the
            // dangling one the first test plants, count only once the program has replaced it.
            if (::readlink(link_.c_str(), target, sizeof target - 1) > 0 &&
                std::strncmp(target, "/dev/pts/", 9) == 0) {
                return true;
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    // SIGTERM, then the exit status (-1 when it did not exit normally).
    int stop() {
        ::kill(pid_, SIGTERM);
        return waitForExit();
    }

    // Blocks until the child ends; a test that expects the program to quit by itself calls this
    // directly instead of stop().
    int waitForExit() {
        stopped_ = true;
        int status = 0;
        ::waitpid(pid_, &status, 0);
        // A child ended by a signal gives -1, so stop() returning 0 shows the program handled
        // SIGTERM and exited normally.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    bool spawned() const { return spawned_; }
    const std::string& link() const { return link_; }
    QByteArray transcript() const {
        QFile file(QString::fromStdString(transcript_));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    std::string link_;
    std::string transcript_;
    pid_t pid_ = -1;
    bool spawned_ = false;
    bool stopped_ = false;
};

// The PC's end of the line: the link opened like a serial port, raw.
int openLine(const std::string& path) {
    // O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal; a failed
    // open returns -1 and leaves errno for the caller's message.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    if (fd >= 0) {
        termios settings{};
        ::tcgetattr(fd, &settings);
        // Raw mode turns off echo, line editing and byte translation, so the binary frames pass
        // unchanged in both directions.
        cfmakeraw(&settings);
        ::tcsetattr(fd, TCSANOW, &settings);
    }
    return fd;
}

QByteArray readUntilEnd(int fd, std::chrono::seconds limit) {
    QByteArray received;
    const auto deadline = SteadyClock::now() + limit;
    // Stops once the last three bytes equal the end frame, or at the deadline; on timeout it
    // returns what did arrive so the size assertion can print it.
    while (!received.endsWith(QByteArray("Y\0E", 3)) && SteadyClock::now() < deadline) {
        pollfd watched{fd, POLLIN, 0};
        // Each wait lasts at most 100 ms, so the deadline is checked even while nothing arrives.
        if (::poll(&watched, 1, 100) > 0) {
            char buffer[512];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) {
                received.append(buffer, n);
            }
        }
    }
    return received;
}

TEST(TesterSimProcess, RunsATestOverItsPseudoTerminalAndCleansUp) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A stale link from an earlier run is replaced.
    ASSERT_EQ(::symlink("/dev/null-gone", dir.filePath("ttyTester").toLocal8Bit().constData()), 0);
    RunningSimulator simulator(dir, {"--speed", "50", "--fail", "3"});
    ASSERT_TRUE(simulator.spawned());
    ASSERT_TRUE(simulator.waitForLink());
    const int line = openLine(simulator.link());
    ASSERT_GE(line, 0) << std::strerror(errno);
    ASSERT_EQ(::write(line, "#G", 2), 2);

    const QByteArray received = readUntilEnd(line, 20s);
    ::close(line);
    // S, 22 result frames of 13 bytes, E: nothing lost, nothing merged into something else.
    ASSERT_EQ(received.size(), 3 + 22 * 13 + 3) << received.toHex(' ').data();
    EXPECT_EQ(received.left(3), QByteArray("Y\0S", 3));
    // Skips the 3-byte start frame and eight result frames to take the ninth; in the layout the
    // result-board tests build, byte 2 is the slot, byte 3 the fail byte and byte 10 the low byte
    // of the seconds.
    const QByteArray withstandFinal = received.mid(3 + 8 * 13, 13);
    EXPECT_EQ(withstandFinal.at(2), 2);
    EXPECT_EQ(withstandFinal.at(3), 4);
    EXPECT_EQ(withstandFinal.at(10), 0);

    EXPECT_EQ(simulator.stop(), 0);
    struct stat info {};
    // lstat instead of stat, so a link left dangling still counts as left behind.
    EXPECT_NE(::lstat(simulator.link().c_str(), &info), 0) << "the link is left behind";
    const QByteArray transcript = simulator.transcript();
    // In the transcript "<" lines hold the bytes received and ">" lines the bytes sent, in hex:
    // here the two bytes written above and the start frame that answers them.
    EXPECT_TRUE(transcript.contains("< 23 47\n> 59 00 53\n")) << transcript.data();
    EXPECT_TRUE(transcript.contains("> 59 00 45\n"));
    // Started with the active group of the settings database shipped with it.
    EXPECT_TRUE(transcript.startsWith("# group 1 of ")) << transcript.left(200).data();
}

TEST(TesterSimProcess, RefusesToReplaceSomethingThatIsNoLink) {
    QTemporaryDir dir;
    QFile file(dir.filePath("ttyTester"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    RunningSimulator simulator(dir, {});
    ASSERT_TRUE(simulator.spawned());
    // The program quits by itself here, so the test waits without sending SIGTERM; status 1 is its
    // refusal.
    EXPECT_EQ(simulator.waitForExit(), 1);
    EXPECT_TRUE(QFile::exists(dir.filePath("ttyTester")));
}

} // namespace
