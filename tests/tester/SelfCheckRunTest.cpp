#include "tester/SelfCheckRun.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

using Phase = SelfCheckRun::Phase;
using Step = SelfCheckRun::Step;

// Actions: 't' a timer tick, 's' the start button, 'f' the window closing (or cancel).
struct RunCase {
    const char* name;
    QString actions;
    QStringList sent;
    Phase phase;
    int ticks;
};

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
    SelfCheckRun run([&sent](const QString& command) { sent.append(command); });
    for (const QChar action : c.actions) {
        if (action == QLatin1Char('t')) {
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
    SelfCheckRun run([](const QString&) {});
    EXPECT_FALSE(run.startEnabled());
    EXPECT_TRUE(run.cancelEnabled());
    EXPECT_EQ(run.tick(), Step::EnableStart);
    EXPECT_TRUE(run.startEnabled());
    EXPECT_TRUE(run.cancelEnabled());
    run.start();
    EXPECT_TRUE(run.startEnabled());
    EXPECT_FALSE(run.cancelEnabled());
    for (int i = 1; i < SelfCheckRun::kTicks; ++i) {
        ASSERT_EQ(run.tick(), Step::Mirror) << i;
        ASSERT_EQ(run.ticks(), i);
    }
    EXPECT_EQ(run.tick(), Step::Finish);
    EXPECT_EQ(run.tick(), Step::None);
    EXPECT_FALSE(run.startEnabled());
}
