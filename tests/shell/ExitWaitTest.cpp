/*
 * These tests check how ExitWait behaves at program exit against an OrderedJobRunner that still
 * has work. SetUp posts three labelled jobs. The first stops at the Gate, and the other two wait
 * behind it. Each job returns an outcome callable that increments `outcomes`. The two queued jobs
 * also increment the atomic `queuedRun` when they actually run. Because SetUp waits for the first
 * arrival, every fixture test starts with exactly one job running and two not started, and
 * TearDown opens the gate again.
 */
#include "shell/ExitWait.h"
#include "platform/OrderedJobRunner.h"
#include "support/Gate.h"
#include "support/RecordingPrompter.h"

#include <atomic>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// A worker held on its first job, with two more queued behind it.
class ExitWaitTest : public testing::Test {
protected:
    void SetUp() override {
        // The first job blocks at `gate.pass()`, so its label stays in the worker's list of
        // unfinished work until a test opens the gate.
        worker.post(QStringLiteral("测试记录 A1"), [this]() -> OrderedJobRunner::Outcome {
            gate.pass();
            return [this] { ++outcomes; };
        });
        for (const char* label : {"测试记录 A2", "测试记录 A3"}) {
            worker.post(QString::fromUtf8(label), [this]() -> OrderedJobRunner::Outcome {
                ++queuedRun;
                return [this] { ++outcomes; };
            });
        }
        // Without this wait, ExitWait could look at the worker before the first job had started.
        ASSERT_TRUE(gate.waitForArrivals(1, 10s));
    }
    // This releases a job still held at the gate if a test ended before opening it.
    void TearDown() override { gate.open(); }

    // The operator opens the gate while looking at the question, then answers.
    class OpensTheGateWhenAsked final : public Prompter {
    public:
        OpensTheGateWhenAsked(Gate& gate, RecordingPrompter& record)
            : gate_(gate), record_(record) {}
        PromptAnswer message(const QString& title, const QString& text, PromptIcon icon,
                             PromptButtons buttons) override {
            // Opening the gate before answering lets the held job finish, so after a Yes the
            // repeated wait can see all three jobs drain.
            gate_.open();
            return record_.message(title, text, icon, buttons);
        }
        std::optional<QString> openFileName(const QString&, const QString&,
                                            const QString&) override {
            return std::nullopt;
        }
        std::optional<QString> saveFileName(const QString&, const QString&,
                                            const QString&) override {
            return std::nullopt;
        }

    private:
        Gate& gate_;
        RecordingPrompter& record_;
    };

    Gate gate;
    std::atomic<int> queuedRun{0};
    int outcomes = 0;
    RecordingPrompter prompter;
    OrderedJobRunner worker;
};

} // namespace

TEST_F(ExitWaitTest, NamesTheWorkLeftAfterTheBoundAndWaitsAgainWhenAsked) {
    prompter.answers = {PromptAnswer::Yes};
    OpensTheGateWhenAsked operatorWaits(gate, prompter);
    // A 0ms bound ends the first wait at once while the first job is still held, so the question
    // is always asked.
    EXPECT_TRUE(ExitWait(worker, operatorWaits, 0ms).run());
    ASSERT_GE(prompter.shown.size(), 1);
    const RecordingPrompter::Shown& asked = prompter.shown.first();
    EXPECT_EQ(asked.title, QStringLiteral("系统信息"));
    EXPECT_EQ(asked.buttons, PromptButtons::YesNo);
    EXPECT_EQ(asked.icon, PromptIcon::Warning);
    // The text counts the running job too, and lists each label on its own line in the order the
    // jobs were posted.
    EXPECT_TRUE(asked.text.startsWith(QStringLiteral("还有 3 项工作没有完成：\n测试记录 A1\n"
                                                     "测试记录 A2\n测试记录 A3\n")))
        << asked.text.toStdString();
    EXPECT_EQ(queuedRun, 2);
    EXPECT_EQ(outcomes, 3) << "every outcome is told before the program ends";
    EXPECT_FALSE(worker.busy());
}

TEST_F(ExitWaitTest, LeavingDropsTheWorkNotStartedAfterShowingIt) {
    prompter.answers = {PromptAnswer::No};
    // Answering No makes `run()` return false.
    EXPECT_FALSE(ExitWait(worker, prompter, 0ms).run());
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_TRUE(prompter.shown[0].text.contains(QStringLiteral("测试记录 A3")));
    gate.open();
    EXPECT_TRUE(worker.waitForIdle(QDeadlineTimer(10s)).isEmpty());
    // A count of zero shows the two queued jobs were dropped rather than run after the gate
    // opened.
    EXPECT_EQ(queuedRun, 0);
    EXPECT_EQ(outcomes, 1) << "the record being written when the operator left still finishes";
}

TEST(ExitWait, AnIdleWorkerAsksNothing) {
    RecordingPrompter prompter;
    OrderedJobRunner worker;
    worker.post(QStringLiteral("done"), []() -> OrderedJobRunner::Outcome { return {}; });
    // With the worker idle, `run()` returns true and shows no prompt.
    EXPECT_TRUE(ExitWait(worker, prompter).run());
    EXPECT_TRUE(prompter.shown.isEmpty());
    EXPECT_FALSE(worker.busy());
}
