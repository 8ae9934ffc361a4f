/*
 * Tests OrderedJobRunner, which takes labelled jobs through post and runs them one at a time in
 * posting order, off the owner thread. It runs each job's returned outcome back on the owner
 * thread in the same order. busyChanged marks the span from the first post to the last outcome,
 * and waitForIdle lists the labels still pending when its deadline passes. abandonPending drops
 * jobs not yet started, and jobFailed reports a job that throws. HeldRunner holds the first job at
 * a gate, so tests can observe the runner in the middle of its work.
 */
#include "platform/OrderedJobRunner.h"
#include "support/Gate.h"

#include <QSignalSpy>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr std::chrono::seconds kPatience{10};

// A runner whose first job waits at a gate; the test knows it is running once it arrived.
class HeldRunner : public testing::Test {
protected:
    // Returns only once the job has reached the gate, so the job is known to be running before the
    // caller posts more. Its outcome records "held" whatever the label.
    void holdFirstJob(const QString& label = QStringLiteral("held")) {
        runner.post(label, [this]() -> OrderedJobRunner::Outcome {
            gate.pass();
            return [this] { outcomes.push_back(QStringLiteral("held")); };
        });
        ASSERT_TRUE(gate.waitForArrivals(1, kPatience));
    }
    void postCounted(const QString& label) {
        runner.post(label, [this, label]() -> OrderedJobRunner::Outcome {
            ++bodiesRun;
            return [this, label] { outcomes.push_back(label); };
        });
    }

    Gate gate;
    std::atomic<int> bodiesRun{0};
    std::vector<QString> outcomes;
    OrderedJobRunner runner;
};

} // namespace

TEST(OrderedJobRunner, RunsJobsInOrderOffItsOwnerAndTheirOutcomesInOrderOnIt) {
    OrderedJobRunner runner;
    QThread* const owner = QThread::currentThread();
    std::vector<int> ran;
    std::vector<int> told;
    std::atomic<bool> anyJobOnOwner{false};
    bool anyOutcomeElsewhere = false;
    for (int i = 0; i < 50; ++i) {
        runner.post(QStringLiteral("job %1").arg(i), [&, i]() -> OrderedJobRunner::Outcome {
            // Jobs run on another thread, so this flag is atomic; ran is read only after
            // waitForIdle has returned.
            anyJobOnOwner = anyJobOnOwner || QThread::currentThread() == owner;
            ran.push_back(i);
            return [&, i] {
                anyOutcomeElsewhere = anyOutcomeElsewhere || QThread::currentThread() != owner;
                told.push_back(i);
            };
        });
    }
    EXPECT_EQ(runner.pendingCount(), 50);
    EXPECT_TRUE(runner.waitForIdle(QDeadlineTimer(kPatience)).isEmpty());
    EXPECT_EQ(runner.pendingCount(), 0);
    ASSERT_EQ(ran.size(), 50u);
    ASSERT_EQ(told.size(), 50u);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(ran[static_cast<size_t>(i)], i);
        EXPECT_EQ(told[static_cast<size_t>(i)], i);
    }
    EXPECT_FALSE(anyJobOnOwner);
    EXPECT_FALSE(anyOutcomeElsewhere);
}

TEST_F(HeldRunner, IsBusyFromTheFirstPostUntilTheLastOutcomeHasRun) {
    QSignalSpy busy(&runner, &OrderedJobRunner::busyChanged);
    holdFirstJob();
    postCounted(QStringLiteral("second"));
    EXPECT_TRUE(runner.busy());
    // pendingCount includes the job that is still running at the gate.
    EXPECT_EQ(runner.pendingCount(), 2);
    // Two posts give exactly one busyChanged(true); the false comes only after both outcomes.
    ASSERT_EQ(busy.size(), 1);
    EXPECT_TRUE(busy.at(0).at(0).toBool());

    gate.open();
    EXPECT_TRUE(runner.waitForIdle(QDeadlineTimer(kPatience)).isEmpty());
    EXPECT_FALSE(runner.busy());
    ASSERT_EQ(busy.size(), 2);
    EXPECT_FALSE(busy.at(1).at(0).toBool());
    EXPECT_EQ(outcomes, (std::vector<QString>{QStringLiteral("held"), QStringLiteral("second")}));
}

// An outcome that posts again keeps the runner busy without telling "idle" in between.
TEST_F(HeldRunner, AnOutcomeThatPostsMoreWorkKeepsItBusy) {
    QSignalSpy busy(&runner, &OrderedJobRunner::busyChanged);
    runner.post(QStringLiteral("first"), [this]() -> OrderedJobRunner::Outcome {
        return [this] { postCounted(QStringLiteral("follow-up")); };
    });
    ASSERT_TRUE(runner.waitForIdle(QDeadlineTimer(kPatience)).isEmpty());
    ASSERT_TRUE(runner.waitForIdle(QDeadlineTimer(kPatience)).isEmpty());
    EXPECT_EQ(outcomes, std::vector<QString>{QStringLiteral("follow-up")});
    // Exactly two changes: the follow-up posted from inside the first outcome kept the runner
    // busy, with no false in between.
    ASSERT_EQ(busy.size(), 2);
    EXPECT_TRUE(busy.at(0).at(0).toBool());
    EXPECT_FALSE(busy.at(1).at(0).toBool());
}

TEST_F(HeldRunner, WaitingPastTheDeadlineNamesWhatIsLeftRunningFirst) {
    holdFirstJob(QStringLiteral("record 1"));
    postCounted(QStringLiteral("record 2"));
    postCounted(QStringLiteral("record 3"));
    // A deadline of 0 has already passed, so all three labels come back with the running one
    // first, and no outcome has run yet.
    EXPECT_EQ(runner.waitForIdle(QDeadlineTimer(0)),
              (QStringList{QStringLiteral("record 1"), QStringLiteral("record 2"),
                           QStringLiteral("record 3")}));
    EXPECT_TRUE(outcomes.empty());

    gate.open();
    EXPECT_TRUE(runner.waitForIdle(QDeadlineTimer(kPatience)).isEmpty());
    EXPECT_EQ(outcomes.size(), 3u) << "every outcome has run once nothing is left";
}

TEST_F(HeldRunner, AbandoningDropsTheJobsNotStartedAndLetsTheRunningOneFinish) {
    QSignalSpy busy(&runner, &OrderedJobRunner::busyChanged);
    holdFirstJob();
    postCounted(QStringLiteral("queued 1"));
    postCounted(QStringLiteral("queued 2"));
    // Only the two jobs not yet started are dropped and named; the held one still counts as
    // pending.
    EXPECT_EQ(runner.abandonPending(),
              (QStringList{QStringLiteral("queued 1"), QStringLiteral("queued 2")}));
    EXPECT_EQ(runner.pendingCount(), 1);

    gate.open();
    EXPECT_TRUE(runner.waitForIdle(QDeadlineTimer(kPatience)).isEmpty());
    // Neither dropped body ran and only the held job's outcome did, while busy went true and then
    // false once each.
    EXPECT_EQ(bodiesRun, 0);
    EXPECT_EQ(outcomes, std::vector<QString>{QStringLiteral("held")});
    EXPECT_EQ(runner.pendingCount(), 0);
    EXPECT_EQ(busy.size(), 2);
}

TEST_F(HeldRunner, AJobThatThrowsIsReportedAndTheNextOneStillRuns) {
    QSignalSpy failed(&runner, &OrderedJobRunner::jobFailed);
    // jobFailed carries the exception's message along with the label. The job that throws yields
    // no outcome, while the next job runs as usual.
    runner.post(QStringLiteral("broken"),
                []() -> OrderedJobRunner::Outcome { throw std::runtime_error("disk gone"); });
    postCounted(QStringLiteral("next"));
    EXPECT_TRUE(runner.waitForIdle(QDeadlineTimer(kPatience)).isEmpty());
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), QStringLiteral("broken"));
    EXPECT_EQ(failed.at(0).at(1).toString(), QStringLiteral("disk gone"));
    EXPECT_EQ(outcomes, std::vector<QString>{QStringLiteral("next")});
    EXPECT_FALSE(runner.busy());
}

TEST(OrderedJobRunner, DestructionFinishesTheJobsStillQueued) {
    Gate gate;
    std::atomic<int> ran{0};
    {
        OrderedJobRunner runner;
        runner.post(QStringLiteral("held"), [&]() -> OrderedJobRunner::Outcome {
            gate.pass();
            ++ran;
            // A job may return an empty Outcome.
            return {};
        });
        for (int i = 0; i < 5; ++i) {
            runner.post(QStringLiteral("queued"), [&]() -> OrderedJobRunner::Outcome {
                ++ran;
                return {};
            });
        }
        ASSERT_TRUE(gate.waitForArrivals(1, kPatience));
        gate.open();
    }
    // Six means the held job and all five queued ones ran before the destructor returned, with
    // none dropped.
    EXPECT_EQ(ran, 6);
}
