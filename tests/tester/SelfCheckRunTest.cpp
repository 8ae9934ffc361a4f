/*
 * Tests SelfCheckRun with a fake millisecond clock and a list that records each command it sends,
 * checking the commands, the phase and the tick count it ends in. The parameterised suite replays
 * strings of actions in which each timer tick first moves the clock forward by exactly what
 * msUntilDue reports, so ticks land on time. The other tests set the clock by hand to probe the
 * 1.2 s wait before start, the 200 ms period and timers that fire early or late.
 */
#include "tester/SelfCheckRun.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

using Phase = SelfCheckRun::Phase;
using Step = SelfCheckRun::Step;

// Actions: 't' a timer tick, 's' the start button, 'f' the window closing (or cancel).
struct RunCase {
    // Only this is printed for the case in a failure message, through PrintTo below.
    const char* name;
    QString actions;
    QStringList sent;
    Phase phase;
    int ticks;
};

// gtest uses this overload for the parameter, so failures show the case name instead of a dump of
// its bytes.
void PrintTo(const RunCase& c, std::ostream* os) {
    *os << c.name;
}

QString ticks(int count) {
    return QString(count, QLatin1Char('t'));
}

class SelfCheckRuns : public testing::TestWithParam<RunCase> {};

} // namespace

TEST_P(SelfCheckRuns, SendWhatTheOperatorAndTheTimerAskFor) {
    const RunCase& c = GetParam();
    QStringList sent;
    qint64 now = 0;
    SelfCheckRun run([&sent](const QString& command) { sent.append(command); },
                     [&now] { return now; });
    for (const QChar action : c.actions) {
        if (action == QLatin1Char('t')) {
            const qint64 due = run.msUntilDue();
            // A negative due time means nothing is scheduled, for example once the run is
            // finished, so the clock still moves on by one period and the tick stays harmless.
            now += due >= 0 ? due : SelfCheckRun::kTickMs;
            run.tick();
        } else if (action == QLatin1Char('s')) {
            run.start();
        } else {
            run.finish();
        }
    }
    EXPECT_EQ(sent, c.sent);
    EXPECT_EQ(run.phase(), c.phase);
    EXPECT_EQ(run.ticks(), c.ticks);
}

// In these cases the first 't' enables start, 's' sends "#Z", and the 120th tick after it sends
// "#U"; closing while waiting or running sends "#U" once, and a second start adds "#Z" but keeps
// the count, so 3 + 2 ticks give 5.
INSTANTIATE_TEST_SUITE_P(
    Runs, SelfCheckRuns,
    testing::Values(
        RunCase{"OpenedOnly", "", {}, Phase::Waiting, 0},
        RunCase{"CancelBeforeReady", "f", {"#U"}, Phase::Finished, 0},
        RunCase{"CancelWhenReady", "tf", {"#U"}, Phase::Finished, 0},
        RunCase{"StartBeforeReadyDoesNothing", "s", {}, Phase::Waiting, 0},
        RunCase{"StartAfterCancelDoesNothing", "tfs", {"#U"}, Phase::Finished, 0},
        RunCase{"OneTickShortOfTheEnd", "ts" + ticks(119), {"#Z"}, Phase::Running, 119},
        RunCase{
            "TheLastTickLetsTheTesterGo", "ts" + ticks(120), {"#Z", "#U"}, Phase::Finished, 120},
        RunCase{"NothingAfterTheEnd", "ts" + ticks(125) + "sf", {"#Z", "#U"}, Phase::Finished, 120},
        RunCase{"StartingAgainGoesOnCounting",
                "ts" + ticks(3) + "s" + ticks(2),
                {"#Z", "#Z"},
                Phase::Running,
                5},
        RunCase{"ClosingWhileRunningLetsGoOnce",
                "ts" + ticks(2) + "ff",
                {"#Z", "#U"},
                Phase::Finished,
                2}));

TEST(SelfCheckRun, StepsEnableStartThenMirrorThenFinish) {
    qint64 now = 0;
    SelfCheckRun run([](const QString&) {}, [&now] { return now; });
    EXPECT_FALSE(run.startEnabled());
    EXPECT_TRUE(run.cancelEnabled());
    now = 1200;
    EXPECT_EQ(run.tick(), Step::EnableStart);
    EXPECT_TRUE(run.startEnabled());
    EXPECT_TRUE(run.cancelEnabled());
    run.start();
    // Once running, start stays enabled so it can be pressed again, while cancel is switched off.
    EXPECT_TRUE(run.startEnabled());
    EXPECT_FALSE(run.cancelEnabled());
    // Ticks 1 to kTicks-1 each move the mirror; the tick after this loop is the one that finishes.
    for (int i = 1; i < SelfCheckRun::kTicks; ++i) {
        now += SelfCheckRun::kTickMs;
        ASSERT_EQ(run.tick(), Step::Mirror) << i;
        ASSERT_EQ(run.ticks(), i);
    }
    now += SelfCheckRun::kTickMs;
    EXPECT_EQ(run.tick(), Step::Finish);
    now += SelfCheckRun::kTickMs;
    EXPECT_EQ(run.tick(), Step::None);
    EXPECT_FALSE(run.startEnabled());
}

// Start may be pressed 1.2 s after the window opens, not a millisecond before, however early a
// timer fires.
TEST(SelfCheckRun, StartIsOfferedAfterExactlyTheWait) {
    // The clock starts at 5000, so the wait is measured from construction: start is due at 6200,
    // and at 6199 it is 1 ms away.
    qint64 now = 5000;
    SelfCheckRun run([](const QString&) {}, [&now] { return now; });
    EXPECT_EQ(run.msUntilDue(), 1200);
    now = 6199;
    EXPECT_EQ(run.tick(), Step::None);
    EXPECT_FALSE(run.startEnabled());
    EXPECT_EQ(run.msUntilDue(), 1);
    now = 6200;
    EXPECT_EQ(run.tick(), Step::EnableStart);
    EXPECT_EQ(run.msUntilDue(), -1);
}

// The mirror moves every 200 ms after start, the bar is full 24 s after start and not before,
// and a timer that fires late loses no time.
TEST(SelfCheckRun, TheCheckRunsTwentyFourSecondsInPeriodsOfTwoHundredMilliseconds) {
    QStringList sent;
    qint64 now = 0;
    SelfCheckRun run([&sent](const QString& command) { sent.append(command); },
                     [&now] { return now; });
    now = 1200;
    ASSERT_EQ(run.tick(), Step::EnableStart);
    now = 3000;
    run.start();
    EXPECT_EQ(run.msUntilDue(), 200);
    now = 3199;
    EXPECT_EQ(run.tick(), Step::None);
    EXPECT_EQ(run.ticks(), 0);
    now = 3200;
    EXPECT_EQ(run.tick(), Step::Mirror);
    EXPECT_EQ(run.ticks(), 1);
    EXPECT_EQ(run.msUntilDue(), 200);
    // A timer held up for a second: the five periods that passed are counted at once.
    now = 4250;
    // Periods are anchored to the start at 3000, so by 4250 the boundaries 3400 to 4200 have
    // passed (five more, six in all), and the next one at 4400 is 150 ms away.
    EXPECT_EQ(run.tick(), Step::Mirror);
    EXPECT_EQ(run.ticks(), 6);
    EXPECT_EQ(run.msUntilDue(), 150);
    // At 26999 only 119 whole periods have passed since 3000, so "#U" has not been sent yet.
    now = 3000 + 24000 - 1;
    EXPECT_EQ(run.tick(), Step::Mirror);
    EXPECT_EQ(run.ticks(), 119);
    EXPECT_EQ(sent, QStringList{"#Z"});
    now = 3000 + 24000;
    EXPECT_EQ(run.tick(), Step::Finish);
    EXPECT_EQ(run.ticks(), 120);
    EXPECT_EQ(sent, (QStringList{"#Z", "#U"}));
}

// Pressing start again restarts the period: the next step is a whole period after the press.
TEST(SelfCheckRun, StartingAgainRestartsThePeriod) {
    qint64 now = 1200;
    // The run's clock reads 1200 ms less than now, so 2400 is exactly the 1200 ms wait.
    SelfCheckRun run([](const QString&) {}, [&now] { return now - 1200; });
    now = 2400;
    ASSERT_EQ(run.tick(), Step::EnableStart);
    run.start();
    now = 2550;
    run.start();
    EXPECT_EQ(run.msUntilDue(), 200);
    now = 2700;
    EXPECT_EQ(run.tick(), Step::None);
    // The second start at 2550 moved the first period's end to 2750, so 2700 is still too early.
    now = 2750;
    EXPECT_EQ(run.tick(), Step::Mirror);
    EXPECT_EQ(run.ticks(), 1);
}
