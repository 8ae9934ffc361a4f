/*
 * Tests TesterEngine without real time or a serial line. EngineDriver owns the engine, hands it a
 * simulated clock and a transcript sink, and after each receive advances the clock from one
 * nextWake to the next, collecting each frame takeDueFrame releases along with its time.
 * readAsThePcDoes turns those frames back into event letters or into slot, kind, seconds and
 * verdict. defaultTest and appendItem build the sequence the default group should give, so most
 * tests compare two such lists.
 */
#include "TesterEngine.h"
#include "SimTestBytes.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using Millis = TesterEngine::Millis;
using namespace std::chrono_literals;

struct Sent {
    Millis at;
    QByteArray bytes;
};

// Drives the engine on a simulated clock, jumping from one wake-up to the next.
class EngineDriver {
public:
    // now and transcript are declared before engine, so both exist when the engine is built with
    // the clock and with a callback that appends each transcript line.
    explicit EngineDriver(TesterEngine::Settings settings = {})
        : engine(
              std::move(settings), [this](const std::string& line) { transcript.push_back(line); },
              now) {}

    void receive(const QByteArray& bytes) { engine.receive(bytes); }

    // Everything sent up to `until` (or until the engine has nothing more to do).
    std::vector<Sent> runUntil(Millis until) {
        std::vector<Sent> sent;
        // Each pass jumps the clock to the next wake-up and drains every frame due by then. The
        // loop stops when the engine has nothing scheduled or the next wake lies beyond until.
        while (const auto wake = engine.nextWake()) {
            if (*wake > until) {
                break;
            }
            // max keeps the clock from moving backwards when a wake-up is already in the past.
            now = std::max(now, *wake);
            while (const auto frame = engine.takeDueFrame(now)) {
                sent.push_back({now, *frame});
            }
        }
        now = std::max(now, until);
        return sent;
    }
    std::vector<Sent> runToEnd() { return runUntil(Millis::max()); }

    // The clock starts at 1000 ms, and tests measure from there: for example, starts at origin +
    // 1000 ms.
    Millis now{1000};
    std::vector<std::string> transcript;
    TesterEngine engine;
};

// One frame as the PC sees it: an event letter, or a result with slot, kind, seconds left and
// verdict.
struct Expected {
    char event = 0; // 'S', 'E', 'P', or 0 for a result frame
    int slot = 0;
    int kind = 0;
    int seconds = 0;
    bool failed = false;
};

int word(const QByteArray& frame, int index) {
    // Little-endian 16-bit value: bytes 0xD0 0x07 give 2000.
    return static_cast<unsigned char>(frame.at(index)) |
           (static_cast<unsigned char>(frame.at(index + 1)) << 8);
}

// The frames as the PC reads them: kind of frame, slot, kind, seconds, and the PC's fail rule.
std::vector<Expected> readAsThePcDoes(const std::vector<Sent>& sent) {
    std::vector<Expected> read;
    for (const Sent& s : sent) {
        // 3-byte frames are "Y", 0 and an event letter. 13-byte frames carry the slot at 2, the
        // fail bits at 3, the kind at 4, a word at 6 that holds the set value, the reading word at
        // 8, and seconds at 10.
        EXPECT_EQ(s.bytes.at(0), 'Y');
        if (s.bytes.size() == 3) {
            read.push_back({s.bytes.at(2)});
            continue;
        }
        EXPECT_EQ(s.bytes.size(), 13);
        const int slot = s.bytes.at(2);
        // The PC counts an item failed when byte 3 is at least the slot's own bit. A failed slot 5
        // sends 32, which is 1 << 5.
        const bool failed = static_cast<unsigned char>(s.bytes.at(3)) >= (1 << slot);
        read.push_back({0, slot, s.bytes.at(4), word(s.bytes, 10), failed});
    }
    return read;
}

// The countdown and verdict of one item: seconds from its time to 1, not failed, then 0.
void appendItem(std::vector<Expected>& frames, int slot, int kind, int time, bool failed) {
    // An item of 2 s gives the frames 2 and 1 not failed, then 0 carrying the verdict.
    for (int left = time; left >= 1; --left) {
        frames.push_back({0, slot, kind, left, false});
    }
    frames.push_back({0, slot, kind, 0, failed});
}

std::vector<Expected> defaultTest(const std::vector<int>& failingSlots, int lastSlot = 5) {
    // The default group's items run 2, 2, 2, 2, 4 and 4 s, and slot n holds kind n + 1. lastSlot
    // cuts the list after the failed slot when the group stops on a failure.
    const int times[] = {2, 2, 2, 2, 4, 4};
    std::vector<Expected> frames{{'S'}};
    for (int slot = 0; slot <= lastSlot; ++slot) {
        const bool failed = std::count(failingSlots.begin(), failingSlots.end(), slot) > 0;
        appendItem(frames, slot, slot + 1, times[slot], failed);
    }
    frames.push_back({'E'});
    return frames;
}

bool operator==(const Expected& a, const Expected& b) {
    return a.event == b.event && a.slot == b.slot && a.kind == b.kind && a.seconds == b.seconds &&
           a.failed == b.failed;
}

void PrintTo(const Expected& e, std::ostream* os) {
    *os << (e.event ? std::string(1, e.event) : "result") << " slot " << e.slot << " kind "
        << e.kind << " s " << e.seconds << (e.failed ? " failed" : "");
}

TesterEngine::Settings withFailures(const char* list, SimGroup group = SimGroup::builtInDefault()) {
    // The failure list uses the one-based slot numbers or kind names of --fail. So "2,4" fails
    // slots 1 and 3, "power" fails slot 4, and "6" fails slot 5.
    TesterEngine::Settings settings;
    settings.group = group;
    settings.failures = FailurePlan::parse(list);
    return settings;
}

SimGroup stoppingDefaultGroup() {
    QByteArray frame = defaultGroupFrame();
    // Mode 9 sets bit 0 for 50 Hz and leaves bit 2 clear, so the run ends at the first failed
    // item.
    frame[49] = 9; // stop after a failed item, 50 Hz
    return SimGroup::fromFrame(withChecksum(frame));
}

TEST(TesterEngine, StartRunsEveryItemOfTheGroupWithCountdownAndVerdicts) {
    struct Case {
        const char* name;
        TesterEngine::Settings settings;
        std::vector<Expected> expected;
    };
    const Case cases[] = {
        {"all pass", {}, defaultTest({})},
        {"slots 2 and 4 fail", withFailures("2,4"), defaultTest({1, 3})},
        {"a kind fails", withFailures("power"), defaultTest({4})},
        {"stop after a failure", withFailures("2", stoppingDefaultGroup()), defaultTest({1}, 1)},
        {"stop group that passes runs all", withFailures("", stoppingDefaultGroup()),
         defaultTest({})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineDriver driver(c.settings);
        driver.receive("#G");
        EXPECT_EQ(readAsThePcDoes(driver.runToEnd()), c.expected);
        EXPECT_EQ(driver.engine.mode(), TesterEngine::Mode::Idle);
    }
}

TEST(TesterEngine, FirstFramesAreByteExact) {
    EngineDriver driver;
    driver.receive("#G");
    const auto sent = driver.runToEnd();
    ASSERT_GE(sent.size(), 4u);
    // The start event "Y", 0, 'S' comes first.
    EXPECT_EQ(sent[0].bytes, hexBytes("59 00 53"));
    // Ground 25 A, 200.0 mΩ against a 500 mΩ limit, 2 s left, not failed.
    EXPECT_EQ(sent[1].bytes, hexBytes("59 00 00 00 01 00 19 00 D0 07 02 00 00"));
    // The last frame is the end event 'E', and the transcript logs the received "#G" before the
    // sent start frame.
    EXPECT_EQ(sent.back().bytes, hexBytes("59 00 45"));
    EXPECT_EQ(driver.transcript.front(), "< 23 47");
    EXPECT_EQ(driver.transcript.at(1), "> 59 00 53");
}

TEST(TesterEngine, FailedVerdictUsesTheSlotsOwnBit) {
    EngineDriver driver(withFailures("6"));
    driver.receive("#G");
    const auto sent = driver.runToEnd();
    // The last result frame is the one before the end event. For slot 5 its fail byte must be 32.
    const QByteArray& startupFinal = sent.at(sent.size() - 2).bytes;
    EXPECT_EQ(startupFinal.at(2), 5);
    EXPECT_EQ(static_cast<unsigned char>(startupFinal.at(3)), 32);
}

TEST(TesterEngine, PacingKeepsFramesApartAndSecondsLastASecond) {
    struct Case {
        double speed;
        Millis second;
    };
    for (const Case& c : {Case{1.0, 1000ms}, Case{4.0, 250ms}, Case{100.0, 50ms}}) {
        TesterEngine::Settings settings;
        settings.speed = c.speed;
        EngineDriver driver(settings);
        driver.receive("#G");
        const auto sent = driver.runToEnd();
        // Every pair of frames is at least kFrameGap apart. Only consecutive frames of one slot's
        // countdown are one simulated second apart: 1000 ms at speed 1 and 250 ms at speed 4. At
        // speed 100 the case expects 50 ms rather than 10 ms.
        for (size_t i = 1; i < sent.size(); ++i) {
            const Millis gap = sent[i].at - sent[i - 1].at;
            EXPECT_GE(gap, TesterEngine::kFrameGap) << "frame " << i;
            const bool countdownStep = sent[i].bytes.size() == 13 &&
                                       sent[i - 1].bytes.size() == 13 &&
                                       sent[i].bytes.at(2) == sent[i - 1].bytes.at(2);
            EXPECT_EQ(gap, countdownStep ? c.second : TesterEngine::kFrameGap)
                << "speed " << c.speed << " frame " << i;
        }
    }
}

TEST(TesterEngine, StopDuringATestSendsPAndNothingElse) {
    EngineDriver driver;
    driver.receive("#G");
    // After 1.5 s the test is in its first items, with more than the start frame sent.
    const auto before = driver.runUntil(driver.now + 1500ms);
    ASSERT_GT(before.size(), 2u);
    driver.receive("#U");
    const auto after = driver.runToEnd();
    // A stop mid-test yields only the 'P' event, kept at least one frame gap after the last frame,
    // and no further results or 'E'.
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].bytes, hexBytes("59 00 50"));
    EXPECT_GE(after[0].at - before.back().at, TesterEngine::kFrameGap);
    EXPECT_EQ(driver.engine.mode(), TesterEngine::Mode::Idle);
}

TEST(TesterEngine, StopWhileIdleIsOnlyLogged) {
    EngineDriver driver;
    // Stop while idle sends nothing. It only adds the received bytes and a note to the transcript.
    driver.receive("#U");
    EXPECT_TRUE(driver.runToEnd().empty());
    EXPECT_EQ(driver.transcript, (std::vector<std::string>{"< 23 55", "# stop while idle"}));
}

TEST(TesterEngine, StartWhileTestingDoesNotRestartTheTest) {
    EngineDriver driver;
    driver.receive("#G");
    driver.runUntil(driver.now + 500ms);
    // A second "#G" 500 ms into the test is ignored: no new 'S', and the running test still ends
    // once.
    driver.receive("#G");
    const auto rest = readAsThePcDoes(driver.runToEnd());
    EXPECT_EQ(std::count(rest.begin(), rest.end(), Expected{'S'}), 0);
    EXPECT_EQ(std::count(rest.begin(), rest.end(), Expected{'E'}), 1);
}

TEST(TesterEngine, DownloadedGroupIsWhatTheNextTestRuns) {
    // Only slot 3: Leakage 250 V, 5.00 mA, 3 s, "静态"; stop after a failure, 60 Hz.
    QByteArray frame(SimGroup::kFrameBytes, '\0');
    // Bytes 16 to 23 are the third slot's 8 bytes. Mode 8 means 60 Hz, stopping after a failure.
    frame.replace(16, 8, hexBytes("04 53 FA 00 F4 01 03 00"));
    frame[49] = 8;
    frame = withChecksum(frame);
    EngineDriver driver;
    // The PC writes "#S" and the frame one right after the other; the line may cut anywhere.
    driver.receive("#S" + frame.left(10));
    // The frame arrives in two chunks, yet the transcript shows it as one "<" line.
    driver.receive(frame.mid(10));
    driver.receive("#G");
    std::vector<Expected> expected{{'S'}};
    appendItem(expected, 2, 4, 3, false);
    expected.push_back({'E'});
    const auto sent = driver.runToEnd();
    EXPECT_EQ(readAsThePcDoes(sent), expected);
    // The word at 6 of the first result frame is the downloaded set value, 250.
    EXPECT_EQ(word(sent.at(1).bytes, 6), 250);
    EXPECT_FALSE(driver.engine.group().continueAfterFail());
    EXPECT_EQ(driver.transcript.at(1), "< " + frame.toHex(' ').toUpper().toStdString());
    EXPECT_EQ(driver.transcript.at(2), "# group replaced");
}

TEST(TesterEngine, BadChecksumKeepsTheGroup) {
    QByteArray frame(SimGroup::kFrameBytes, '\0');
    frame.replace(0, 8, hexBytes("01 00 0A 00 64 00 05 00"));
    frame = withChecksum(frame);
    // Adding one spoils the checksum, so the group must stay the default and the next "#G" runs
    // the default test.
    frame[50] = static_cast<char>(frame.at(50) + 1);
    EngineDriver driver;
    driver.receive("#S" + frame + "#G");
    EXPECT_EQ(readAsThePcDoes(driver.runToEnd()), defaultTest({}));
    EXPECT_EQ(driver.engine.group(), SimGroup::builtInDefault());
    EXPECT_NE(driver.transcript.at(2).find("group kept: bad checksum"), std::string::npos);
}

TEST(TesterEngine, SelfCheckSendsResultsForTheFirstThreeSlotsOnly) {
    EngineDriver driver;
    // "#Z" without self-check mode sends nothing. After "#A", "#Z" runs only slots 0 to 2, with
    // countdowns and verdicts but no 'S' or 'E'.
    driver.receive("#Z");
    EXPECT_TRUE(driver.runToEnd().empty());
    driver.receive("#A");
    driver.receive("#Z");
    std::vector<Expected> expected;
    appendItem(expected, 0, 1, 2, false);
    appendItem(expected, 1, 2, 2, false);
    appendItem(expected, 2, 3, 2, false);
    EXPECT_EQ(readAsThePcDoes(driver.runToEnd()), expected);
    // After a self-check the engine stays SelfCheckReady until "#U", which returns it to Idle
    // without a frame.
    EXPECT_EQ(driver.engine.mode(), TesterEngine::Mode::SelfCheckReady);
    driver.receive("#U");
    EXPECT_TRUE(driver.runToEnd().empty());
    EXPECT_EQ(driver.engine.mode(), TesterEngine::Mode::Idle);
}

TEST(TesterEngine, StopDuringSelfCheckEndsItWithoutAnEvent) {
    EngineDriver driver;
    driver.receive("#A#Z");
    // 1.2 s in, the self-check is mid-countdown. "#U" ends it and nothing more is sent, not even
    // 'P'.
    driver.runUntil(driver.now + 1200ms);
    driver.receive("#U");
    EXPECT_TRUE(driver.runToEnd().empty());
    EXPECT_EQ(driver.engine.mode(), TesterEngine::Mode::Idle);
}

TEST(TesterEngine, FrontPanelStartsRunWithoutCommandsAndSkipWhileBusy) {
    TesterEngine::Settings settings;
    settings.speed = 10; // one test takes 1.95 s: 16 simulated seconds and the frame gaps
    settings.autoStartEvery = 1000ms;
    EngineDriver driver(settings);
    // At speed 10 the test's 16 s take 1.6 s, and the 7 frame gaps among its 23 make up the
    // remaining 0.35 s. The test started at 1 s ends near 2.95 s, so the 2 s start is dropped. The
    // test started at 3 s would end near 4.95 s, past the 4.5 s window, which leaves one 'E'.
    const Millis origin = driver.now;
    std::vector<Millis> starts;
    int ends = 0;
    for (const Sent& s : driver.runUntil(origin + 4500ms)) {
        if (s.bytes == hexBytes("59 00 53")) {
            starts.push_back(s.at - origin);
        }
        ends += s.bytes == hexBytes("59 00 45") ? 1 : 0;
    }
    // The start due at 2 s meets the first test still running and is dropped, not queued.
    EXPECT_EQ(starts, (std::vector<Millis>{1000ms, 3000ms}));
    EXPECT_EQ(ends, 1);
    // A wake-up is still pending, because the second test is running and auto-start keeps firing.
    EXPECT_TRUE(driver.engine.nextWake().has_value());
}

TEST(TesterEngine, RandomInputNeverBreaksTheFrames) {
    // The fixed seed repeats the same 3000 chunks of 0 to 15 bytes. Half their bytes come from
    // "#GUAZS", and after each chunk the clock runs up to 199 ms on.
    std::mt19937 random(2024);
    TesterEngine::Settings settings;
    settings.speed = 50;
    EngineDriver driver(settings);
    std::vector<Sent> sent;
    for (int round = 0; round < 3000; ++round) {
        QByteArray chunk(static_cast<int>(random() % 16), '\0');
        for (char& b : chunk) {
            const char commandish[] = "#GUAZS";
            b = random() % 2 ? commandish[random() % 6] : static_cast<char>(random());
        }
        driver.receive(chunk);
        const auto more = driver.runUntil(driver.now + Millis(random() % 200));
        sent.insert(sent.end(), more.begin(), more.end());
    }
    ASSERT_FALSE(sent.empty());
    // Whatever arrived, each frame sent is a 3-byte event or a 13-byte result starting with 'Y',
    // and no slot goes past 5.
    for (const Sent& s : sent) {
        ASSERT_TRUE(s.bytes.size() == 3 || s.bytes.size() == 13) << s.bytes.toHex().data();
        ASSERT_EQ(s.bytes.at(0), 'Y');
        if (s.bytes.size() == 13) {
            ASSERT_LE(s.bytes.at(2), 5);
        }
    }
}

} // namespace
