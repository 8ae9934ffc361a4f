/*
 * Runs the tester simulator as a process. It parses the options and picks the starting group from
 * a group file, a settings database or the built-in default. It then builds a TesterEngine timed
 * in milliseconds since program start and opens a pseudo-terminal link. The loop polls the link
 * and a termination-signal descriptor, and wakes early when the engine has a frame due. Bytes read
 * are fed to the engine, and due frames are written back until a signal arrives. Transcript lines
 * go to standard output; errors go to standard error, with status 2 for bad options and 1 for
 * failures while running.
 */
#include "GroupFile.h"
#include "PtyLink.h"
#include "SimOptions.h"
#include "SyssetGroup.h"
#include "TerminationSignals.h"
#include "TesterEngine.h"
#include "common/BuildVersion.h"
#include "common/CommandLine.h"
#include "common/ShippedFiles.h"

#include <QFileInfo>
#include <QStringList>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>

namespace {
using Millis = TesterEngine::Millis;
using SteadyClock = std::chrono::steady_clock;

// Flushed per line so that anything reading the output sees each line at once.
void printLine(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Engine time is the steady time elapsed since origin, so clock changes do not shift frame pacing.
Millis since(SteadyClock::time_point origin) {
    return std::chrono::duration_cast<Millis>(SteadyClock::now() - origin);
}

// The settings database named on the command line, else the one shipped with the program.
QString syssetPathFor(const SimOptions& options) {
    if (!options.syssetPath.isEmpty()) {
        return options.syssetPath;
    }
    // Looks beside the executable's resolved location, found through the Linux /proc/self/exe
    // link.
    const QString shipped = ShippedFiles::pathFor(
        QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath(), QStringLiteral("sysset.mdb"));
    // Empty when nothing is shipped, which sends initialGroup on to its fallbacks.
    return QFileInfo::exists(shipped) ? shipped : QString();
}

SimGroup initialGroup(const SimOptions& options) {
    // Order of precedence: the group file, then the settings database, then the built-in default.
    if (!options.groupFile.isEmpty()) {
        printLine("# group from " + options.groupFile.toStdString());
        return GroupFile::load(options.groupFile);
    }
    const QString sysset = syssetPathFor(options);
    if (!sysset.isEmpty()) {
        const auto loaded = SyssetGroup::load(sysset, options.groupNumber);
        printLine("# group " + std::to_string(loaded.number) + " of " + sysset.toStdString());
        return loaded.group;
    }
    // A group number only makes sense with a database, so it is refused here instead of silently
    // falling back to the default.
    if (options.groupNumber) {
        throw std::runtime_error("--group: no sysset.mdb given or shipped with the program");
    }
    printLine("# built-in default group 1 (no sysset.mdb given or shipped with the program)");
    return SimGroup::builtInDefault();
}

TesterEngine::Settings engineSettings(const SimOptions& options) {
    TesterEngine::Settings settings;
    settings.group = initialGroup(options);
    settings.failures = options.failures;
    settings.speed = options.speed;
    if (options.autoStartSeconds) {
        // Seconds to milliseconds, rounded to the nearest millisecond; for example, 2.5 gives
        // 2500.
        settings.autoStartEvery = Millis(std::llround(*options.autoStartSeconds * 1000));
    }
    return settings;
}

// Writes what the line takes; a frame that does not fit because nobody reads the line is lost,
// as it would be on a real serial line.
void send(int fd, const QByteArray& frame) {
    qsizetype written = 0;
    // Loops over partial writes until the whole frame is out.
    while (written < frame.size()) {
        const ssize_t n =
            ::write(fd, frame.constData() + written, static_cast<size_t>(frame.size() - written));
        if (n > 0) {
            written += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // Reached on a zero-byte write or on any error other than EINTR; the rest of the frame
            // is dropped instead of waited for.
            printLine("# line full: " + std::to_string(frame.size() - written) + " byte(s) lost");
            return;
        }
    }
}

void receiveFrom(int fd, TesterEngine& engine) {
    std::array<char, 4096> buffer{};
    // One read of up to 4096 bytes per wakeup; a read of 0 bytes or an error passes nothing to the
    // engine.
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n > 0) {
        engine.receive(QByteArray(buffer.data(), n));
    }
}

int pollTimeout(const TesterEngine& engine, Millis now) {
    const auto wake = engine.nextWake();
    if (!wake) {
        return -1;
    }
    // -1 makes poll wait only for input or a signal. A wake time already passed gives 0, so poll
    // returns at once; for example, a wake at 1200 ms seen at 1250 ms gives 0.
    return static_cast<int>(std::max<Millis::rep>(0, (*wake - now).count()));
}

int runUntilSignal(const PtyLink& link, const TerminationSignals& termination, TesterEngine& engine,
                   SteadyClock::time_point origin) {
    std::array<pollfd, 2> watched{{{link.masterFd(), POLLIN, 0}, {termination.fd(), POLLIN, 0}}};
    for (;;) {
        // Any poll failure other than an interrupted call ends the run.
        if (::poll(watched.data(), watched.size(), pollTimeout(engine, since(origin))) < 0 &&
            errno != EINTR) {
            throw std::runtime_error("poll failed");
        }
        // The signal is checked first, so it ends the loop even when input is waiting too.
        if ((watched[1].revents & POLLIN) != 0) {
            return termination.take();
        }
        if ((watched[0].revents & POLLIN) != 0) {
            receiveFrom(link.masterFd(), engine);
        }
        // Drains whatever is due now; since each send puts the next frame at least kFrameGap
        // later, this usually sends one frame per pass.
        while (const auto frame = engine.takeDueFrame(since(origin))) {
            send(link.masterFd(), *frame);
        }
    }
}
} // namespace

int main(int argc, char** argv) {
    SimOptions options;
    try {
        options = SimOptions::parse(CommandLine::arguments(argc, argv));
    } catch (const std::invalid_argument& error) {
        std::fprintf(stderr, "tester-sim: %s (see --help)\n", error.what());
        // Status 2 marks a command line that could not be used.
        return 2;
    }
    if (options.helpWanted) {
        std::fputs(SimOptions::usage().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (options.versionWanted) {
        std::fputs(BuildVersion::line(QStringLiteral("tester-sim")).toLocal8Bit().constData(),
                   stdout);
        return 0;
    }
    try {
        const auto origin = SteadyClock::now();
        const TerminationSignals termination;
        // The engine starts at the current elapsed time, so its first frame can go out at once and
        // the first auto-start falls one period after launch.
        TesterEngine engine(engineSettings(options), printLine, since(origin));
        const PtyLink link(options.linkPath.toStdString());
        printLine("# " + link.linkPath() + " -> " + link.devicePath());
        const int signal = runUntilSignal(link, termination, engine, origin);
        printLine("# signal " + std::to_string(signal) + ", leaving");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tester-sim: %s\n", error.what());
        return 1;
    }
    return 0;
}
