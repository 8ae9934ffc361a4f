#include "records/EndOfTestPipeline.h"

#include "common/AppError.h"
#include "records/FinishedTest.h"

#include <QPointer>
#include <exception>
#include <memory>

namespace {
// The outcomes of the steps, run on the window thread in the order of the steps.
EndOfTestStep::Outcome inOrder(std::vector<EndOfTestStep::Outcome> outcomes) {
    return [outcomes = std::move(outcomes)] {
        for (const EndOfTestStep::Outcome& outcome : outcomes) {
            if (outcome) {
                outcome();
            }
        }
    };
}

QString failureText(const QString& name, const QString& reason) {
    return QStringLiteral("%1 没有完成：%2").arg(name, reason);
}
} // namespace

EndOfTestPipeline::EndOfTestPipeline(OrderedJobRunner& worker, QObject* parent)
    : QObject(parent), worker_(worker) {}

void EndOfTestPipeline::setSteps(std::vector<EndOfTestStep*> steps) {
    steps_ = std::move(steps);
}

bool EndOfTestPipeline::busy() const {
    return worker_.busy();
}

// Steps report what they expect to go wrong in their own outcome; anything else that escapes a
// step is told here, and the steps after it still run: the record file is the one that counts,
// and an output that failed catches up from it later.
EndOfTestStep::Outcome EndOfTestPipeline::guarded(const QPointer<EndOfTestPipeline>& self,
                                                  const Prepared& step) {
    QString reason;
    try {
        return step.work();
    } catch (const AppError& error) {
        reason = error.description();
    } catch (const std::exception& error) {
        reason = QString::fromLocal8Bit(error.what());
    }
    return [self, text = failureText(step.name, reason)] {
        if (self) {
            emit self->stepFailed(text);
        }
    };
}

// The steps share one copy of the test, which each may mark for the steps after it.
void EndOfTestPipeline::run(const FinishedTest& test) {
    const auto finished = std::make_shared<FinishedTest>(test);
    std::vector<Prepared> prepared;
    for (EndOfTestStep* step : steps_) {
        if (EndOfTestStep::Work work = step->forTest(test)) {
            prepared.push_back(
                {step->stepName(), [finished, work = std::move(work)] { return work(*finished); }});
        }
    }
    post(QStringLiteral("测试记录 %1").arg(test.record.mainId), std::move(prepared));
}

void EndOfTestPipeline::catchUp(const QString& recordFile) {
    std::vector<Prepared> prepared;
    for (EndOfTestStep* step : steps_) {
        if (EndOfTestStep::CatchUp work = step->forCatchUp(recordFile)) {
            prepared.push_back({step->stepName(), std::move(work)});
        }
    }
    if (!prepared.empty()) {
        post(QStringLiteral("补写记录 %1").arg(recordFile), std::move(prepared));
    }
}

void EndOfTestPipeline::post(const QString& label, std::vector<Prepared> prepared) {
    worker_.post(label, [self = QPointer(this), prepared = std::move(prepared)] {
        std::vector<EndOfTestStep::Outcome> outcomes;
        for (const Prepared& step : prepared) {
            outcomes.push_back(guarded(self, step));
        }
        return inOrder(std::move(outcomes));
    });
}
