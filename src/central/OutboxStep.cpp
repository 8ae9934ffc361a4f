/*
 * Builds one phase's part of the end-of-test pipeline. forTest and forCatchUp ask recording_ for
 * the OutboxRecording in use at hand-over and capture it in a closure that the pipeline runs
 * later, together with the phase and the teller. Each closure's texts go through telling, which
 * drops the successes and returns an outcome that tells the rest, or an empty outcome when nothing
 * failed.
 */
#include "central/OutboxStep.h"

#include "central/OutboxRecording.h"
#include "records/FinishedTest.h"

OutboxStep::OutboxStep(Phase phase, Recording recording, Teller tell)
    : phase_(phase), recording_(std::move(recording)), tell_(std::move(tell)) {}

QString OutboxStep::stepName() const {
    return QStringLiteral("中心数据库发件箱");
}

EndOfTestStep::Outcome OutboxStep::telling(const Teller& tell, QStringList results) {
    // An empty text is a success; removing the empty texts leaves only the failures to tell.
    results.removeAll(QString());
    if (results.isEmpty()) {
        return {};
    }
    // The list is captured by value, so the outcome can run later on the window thread.
    return [tell, results] {
        for (const QString& failure : results) {
            tell(failure);
        }
    };
}

// A test bound for no record file is stored nowhere, so the outbox has nothing to send of it.
EndOfTestStep::Work OutboxStep::forTest(const FinishedTest& test) {
    std::shared_ptr<OutboxRecording> recording = recording_();
    if (!recording || test.recordFile.isEmpty()) {
        return {};
    }
    return [phase = phase_, recording, tell = tell_](FinishedTest& finished) -> Outcome {
        return telling(tell,
                       {phase == Phase::Hold ? recording->hold(finished.record, finished.recordFile)
                                             : recording->settle(finished.stored, finished.seal)});
    };
}

EndOfTestStep::CatchUp OutboxStep::forCatchUp(const QString& recordFile) {
    if (phase_ != Phase::Hold) {
        return {};
    }
    // followed_ is set before the recording is checked, so the file is remembered even while
    // sending is off.
    followed_ = recordFile;
    std::shared_ptr<OutboxRecording> recording = recording_();
    if (!recording || recordFile.isEmpty()) {
        return {};
    }
    return [recording, recordFile, tell = tell_] {
        return telling(tell, {recording->catchUp(recordFile)});
    };
}
