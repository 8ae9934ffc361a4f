#include "TestFixtures.h"

#include "common/AppError.h"
#include "platform/OrderedJobRunner.h"
#include "records/EndOfTestPipeline.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThread>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// A step whose work notes itself on the worker and whose outcome notes itself on the window
// thread; it may be told to fail, or to store the record as the record write does.
class ScriptedStep : public EndOfTestStep {
public:
    enum class Does { Note, Store, Fail, Skip };

    ScriptedStep(QString name, Does does, QStringList& worked, QStringList& told)
        : name_(std::move(name)), does_(does), worked_(worked), told_(told) {}

    QString stepName() const override { return name_; }

    Work forTest(const FinishedTest&) override {
        if (does_ == Does::Skip) {
            return {};
        }
        return [this](FinishedTest& test) -> Outcome {
            const bool onWorker = QThread::currentThread() != qApp->thread();
            worked_ << QStringLiteral("%1 %2%3").arg(
                name_, test.record.productNo, test.stored ? QStringLiteral(" stored") : QString());
            if (does_ == Does::Fail) {
                throw AppError(ErrorNumber::DatabaseWrite, QStringLiteral("磁盘已满"));
            }
            test.stored = test.stored || does_ == Does::Store;
            return [this, onWorker] {
                const bool onWindow = QThread::currentThread() == qApp->thread();
                told_ << name_ + (onWorker && onWindow ? QString() : QStringLiteral(" wrong"));
            };
        };
    }

    CatchUp forCatchUp(const QString& recordFile) override {
        if (does_ == Does::Skip) {
            return {};
        }
        return [this, recordFile]() -> Outcome {
            worked_ << QStringLiteral("%1 catches up %2").arg(name_, recordFile);
            if (does_ == Does::Fail) {
                throw AppError(ErrorNumber::DatabaseQuery, QStringLiteral("读不了"));
            }
            return {};
        };
    }

private:
    QString name_;
    Does does_;
    QStringList& worked_;
    QStringList& told_;
};

using Does = ScriptedStep::Does;

struct PipelineRig {
    explicit PipelineRig(std::initializer_list<std::pair<const char*, Does>> script) {
        for (const auto& [name, does] : script) {
            steps.push_back(
                std::make_unique<ScriptedStep>(QString::fromUtf8(name), does, worked, told));
        }
        std::vector<EndOfTestStep*> order;
        for (const auto& step : steps) {
            order.push_back(step.get());
        }
        pipeline.setSteps(order);
        QObject::connect(&pipeline, &EndOfTestPipeline::stepFailed,
                         [this](const QString& text) { failures << text; });
    }

    void settle() { ASSERT_TRUE(worker.waitForIdle(QDeadlineTimer(10s)).isEmpty()); }

    QStringList worked;
    QStringList told;
    QStringList failures;
    OrderedJobRunner worker;
    EndOfTestPipeline pipeline{worker};
    std::vector<std::unique_ptr<ScriptedStep>> steps;
};

TestRecord product(const char* number) {
    TestRecord test = finishedTest();
    test.productNo = QString::fromUtf8(number);
    return test;
}

} // namespace

// Each test goes through every step in the order given, the steps after the record write seeing
// it stored; the outcomes are told on the window thread in the same order, test after test.
TEST(EndOfTestPipeline, RunsTheStepsInTheirOrderAndTellsTheirOutcomesInThatOrder) {
    PipelineRig rig({{"hold", Does::Note},
                     {"write", Does::Store},
                     {"release", Does::Note},
                     {"skipped", Does::Skip},
                     {"queue", Does::Note}});
    rig.pipeline.run(endedTest(product("P1"), QStringLiteral("a.mdb")));
    rig.pipeline.run(endedTest(product("P2"), QStringLiteral("a.mdb")));
    rig.settle();
    EXPECT_EQ(rig.worked,
              (QStringList{"hold P1", "write P1", "release P1 stored", "queue P1 stored", "hold P2",
                           "write P2", "release P2 stored", "queue P2 stored"}));
    EXPECT_EQ(rig.told, (QStringList{"hold", "write", "release", "queue", "hold", "write",
                                     "release", "queue"}));
    EXPECT_TRUE(rig.failures.isEmpty());
}

// A step that fails (a full disk under the workbook, a queue that cannot be written) is told
// once, by its name, and every step after it still gets the test.
TEST(EndOfTestPipeline, AFailedStepIsToldOnceAndTheLaterStepsStillRun) {
    PipelineRig rig({{"write", Does::Store}, {"workbook", Does::Fail}, {"queue", Does::Note}});
    rig.pipeline.run(endedTest(product("P1"), QStringLiteral("a.mdb")));
    rig.settle();
    EXPECT_EQ(rig.worked, (QStringList{"write P1", "workbook P1 stored", "queue P1 stored"}));
    EXPECT_EQ(rig.told, (QStringList{"write", "queue"}));
    EXPECT_EQ(rig.failures, QStringList{QStringLiteral("workbook 没有完成：磁盘已满")});
}

// The catch-up after a stop runs the same steps in the same order, a failing one told once.
TEST(EndOfTestPipeline, TheCatchUpRunsTheSameStepsInTheSameOrder) {
    PipelineRig rig({{"outbox", Does::Note},
                     {"skipped", Does::Skip},
                     {"workbook", Does::Fail},
                     {"queue", Does::Note}});
    rig.pipeline.catchUp(QStringLiteral("a.mdb"));
    rig.pipeline.catchUp(QString());
    rig.settle();
    EXPECT_EQ(rig.worked, (QStringList{"outbox catches up a.mdb", "workbook catches up a.mdb",
                                       "queue catches up a.mdb", "outbox catches up ",
                                       "workbook catches up ", "queue catches up "}));
    EXPECT_EQ(rig.failures.size(), 2);
}
