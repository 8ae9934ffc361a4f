#pragma once

#include "platform/OrderedJobRunner.h"

#include <QString>
#include <functional>

struct FinishedTest;

// One output's part in the end of a test (the outbox, the record file, the workbook, the pending
// queue), implemented by the folder that owns that output and run by the end-of-test pipeline in
// its place in the order.
//
// A step is asked on the window thread, when a test is handed over, for the work it will do on
// the end-of-test worker: the work takes the settings as they are at that moment with it. What
// the work gives back runs on the window thread afterwards, in the order of the steps.
class EndOfTestStep {
public:
    using Outcome = OrderedJobRunner::Outcome;
    // Runs on the worker; sees what the steps before it did with the test.
    using Work = std::function<Outcome(FinishedTest& test)>;
    // Runs on the worker; brings this step's output up to a record file.
    using CatchUp = std::function<Outcome()>;

    virtual ~EndOfTestStep() = default;

    // The name the operator reads when the step fails unexpectedly.
    virtual QString stepName() const = 0;
    // The work for `test`; empty when this step has nothing to do with it.
    virtual Work forTest(const FinishedTest& test) = 0;
    // The work that brings this step's output up to `recordFile` after a stop or when the file
    // is taken into use, and lets it go when `recordFile` is empty; empty for none.
    virtual CatchUp forCatchUp(const QString& recordFile) {
        (void)recordFile;
        return {};
    }

protected:
    EndOfTestStep() = default;
    EndOfTestStep(const EndOfTestStep&) = default;
    EndOfTestStep& operator=(const EndOfTestStep&) = default;
};
