#pragma once

#include "records/EndOfTestStep.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

class OrderedJobRunner;
struct FinishedTest;

// The one way a finished test reaches its outputs: one job of the end-of-test worker that runs
// every step in the order they were given, each once, so that the order in which the outputs
// are written is set in one place. A step that fails does not stop the ones after it; its
// failure is told once. The outcomes of the steps come back to the window thread in the same
// order. The catch-up after a stop, or when a record file is taken into use, runs the same steps
// in the same order.
class EndOfTestPipeline : public QObject {
    Q_OBJECT
public:
    explicit EndOfTestPipeline(OrderedJobRunner& worker, QObject* parent = nullptr);

    // Once, before the first test; the steps outlive the pipeline's use of them.
    void setSteps(std::vector<EndOfTestStep*> steps);
    // Hands `test` to every step, in order.
    void run(const FinishedTest& test);
    // Brings every step's output up to `recordFile`, in order; an empty path lets the steps
    // stop following a file.
    void catchUp(const QString& recordFile);
    bool busy() const;

signals:
    // A step ended by an unexpected error; its later steps ran all the same.
    void stepFailed(const QString& text);

private:
    // A step's work for one job, made on the window thread, run on the worker.
    struct Prepared {
        QString name;
        std::function<EndOfTestStep::Outcome()> work;
    };

    void post(const QString& label, std::vector<Prepared> prepared);

    // On the worker: runs one step and turns what escapes it into an outcome that tells it.
    static EndOfTestStep::Outcome guarded(const QPointer<EndOfTestPipeline>& self,
                                          const Prepared& step);

    OrderedJobRunner& worker_;
    std::vector<EndOfTestStep*> steps_;
};
