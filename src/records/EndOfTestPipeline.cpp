#include "records/EndOfTestPipeline.h"

#include "common/AppError.h"
#include "records/FinishedTest.h"

#include <QPointer>
#include <exception>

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
template <typename Call>
EndOfTestStep::Outcome EndOfTestPipeline::guarded(const QPointer<EndOfTestPipeline>& self,
                                                  const QString& name, Call&& call) {
    QString reason;
    try {
        return call();
    } catch (const AppError& error) {
        reason = error.description();
    } catch (const std::exception& error) {
        reason = QString::fromLocal8Bit(error.what());
    }
    return [self, text = failureText(name, reason)] {
        if (self) {
            emit self->stepFailed(text);
        }
    };
}

void EndOfTestPipeline::run(const FinishedTest& test) {
    std::vector<Prepared> prepared;
    for (EndOfTestStep* step : steps_) {
        if (EndOfTestStep::Work work = step->forTest(test)) {
            prepared.push_back({step->stepName(), std::move(work)});
        }
    }
    worker_.post(QStringLiteral("测试记录 %1").arg(test.record.mainId),
                 [self = QPointer(this), finished = FinishedTest(test),
                  prepared = std::move(prepared)]() mutable {
                     std::vector<EndOfTestStep::Outcome> outcomes;
                     for (const Prepared& step : prepared) {
                         outcomes.push_back(
                             guarded(self, step.name, [&] { return step.work(finished); }));
                     }
                     return inOrder(std::move(outcomes));
                 });
}

void EndOfTestPipeline::catchUp(const QString& recordFile) {
    std::vector<PreparedCatchUp> prepared;
    for (EndOfTestStep* step : steps_) {
        if (EndOfTestStep::CatchUp work = step->forCatchUp(recordFile)) {
            prepared.push_back({step->stepName(), std::move(work)});
        }
    }
    if (prepared.empty()) {
        return;
    }
    worker_.post(QStringLiteral("补写记录 %1").arg(recordFile),
                 [self = QPointer(this), prepared = std::move(prepared)] {
                     std::vector<EndOfTestStep::Outcome> outcomes;
                     for (const PreparedCatchUp& step : prepared) {
                         outcomes.push_back(guarded(self, step.name, step.work));
                     }
                     return inOrder(std::move(outcomes));
                 });
}
