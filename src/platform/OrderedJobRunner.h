#pragma once

#include <QDeadlineTimer>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWaitCondition>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QThread;

// Runs jobs one at a time on a thread of its own, in the order they were posted, so that slow
// work never holds up the thread that owns the runner. What a job gives back, its outcome, runs
// afterwards on the owner's thread, in the same order: the owner learns every result there.
//
// Everything here but the jobs themselves belongs to the owner's thread. A job is pending from
// its post until its outcome has run.
class OrderedJobRunner : public QObject {
    Q_OBJECT
public:
    // Runs on the owner's thread after its job; may be empty.
    using Outcome = std::function<void()>;
    // Runs on the runner's thread; whatever it touches there is its own or shared by value.
    using Job = std::function<Outcome()>;

    explicit OrderedJobRunner(QObject* parent = nullptr);
    // Finishes every job still queued (abandonPending drops them first); outcomes that have not
    // run by then never run.
    ~OrderedJobRunner() override;

    OrderedJobRunner(const OrderedJobRunner&) = delete;
    OrderedJobRunner& operator=(const OrderedJobRunner&) = delete;

    // `label` names the job to whoever asks what is left.
    void post(const QString& label, Job job);
    int pendingCount() const { return pending_; }
    bool busy() const { return pending_ > 0; }

    // Blocks until every job posted has run, or until the deadline; then runs the outcomes of the
    // jobs done. Gives the labels of the jobs not done, the running one first; empty when idle,
    // and then every outcome has run.
    QStringList waitForIdle(QDeadlineTimer deadline);
    // Drops the jobs that have not started; one that is running still finishes. Gives the labels
    // of the dropped ones.
    QStringList abandonPending();

signals:
    // Pending work began or ended; never told twice in a row with the same value.
    void busyChanged(bool busy);
    // A job ended by an exception instead of giving an outcome; `reason` is the exception's text.
    void jobFailed(const QString& label, const QString& reason);

private:
    struct Entry {
        QString label;
        Job job;
    };
    struct Result {
        QString label;
        Outcome outcome;
        std::optional<QString> failure;
    };

    void runJobs();
    static Result run(Entry& entry);
    void deliver(const Result& result);
    QStringList unfinishedLocked() const;
    void announceBusy();

    QMutex mutex_;
    QWaitCondition jobPosted_;
    QWaitCondition jobDone_;
    std::deque<Entry> queue_;
    std::optional<QString> running_;
    bool stopping_ = false;
    // The owner's thread only.
    int pending_ = 0;
    bool announcedBusy_ = false;
    std::unique_ptr<QThread> thread_;
};
