#pragma once

#include "records/EndOfTestStep.h"

#include <QStringList>

#include <functional>
#include <memory>

class OutboxRecording;

// One of the central outbox's two steps of the end of a test: the held copy before the record
// write, or its settling after it. Both take the outbox recording in use when the test is handed
// over; with sending off there is none and the steps do nothing. The holding step also follows
// the record file the pipeline catches up with, and brings the outbox up to it.
class OutboxStep : public EndOfTestStep {
public:
    enum class Phase { Hold, Settle };
    using Recording = std::function<std::shared_ptr<OutboxRecording>()>;
    // Tells a failure to the operator, on the window thread.
    using Teller = std::function<void(const QString&)>;

    OutboxStep(Phase phase, Recording recording, Teller tell);

    // Tells the failures among `results` on the window thread; an empty result is a success.
    static Outcome telling(const Teller& tell, QStringList results);

    QString stepName() const override;
    Work forTest(const FinishedTest& test) override;
    CatchUp forCatchUp(const QString& recordFile) override;
    // The record file the last catch-up was for, kept while sending is off so that switching it
    // on catches up with the file in use.
    const QString& followedFile() const { return followed_; }

private:
    Phase phase_;
    Recording recording_;
    Teller tell_;
    QString followed_;
};
