#include "platform/OrderedJobRunner.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QMutexLocker>
#include <QThread>
#include <exception>

OrderedJobRunner::OrderedJobRunner(QObject* parent)
    : QObject(parent), thread_(QThread::create([this] { runJobs(); })) {
    thread_->start();
}

OrderedJobRunner::~OrderedJobRunner() {
    {
        QMutexLocker lock(&mutex_);
        stopping_ = true;
        jobPosted_.wakeAll();
    }
    thread_->wait();
}

void OrderedJobRunner::post(const QString& label, Job job) {
    {
        QMutexLocker lock(&mutex_);
        queue_.push_back({label, std::move(job)});
        jobPosted_.wakeAll();
    }
    ++pending_;
    announceBusy();
}

void OrderedJobRunner::runJobs() {
    QMutexLocker lock(&mutex_);
    for (;;) {
        while (queue_.empty() && !stopping_) {
            jobPosted_.wait(&mutex_);
        }
        if (queue_.empty()) {
            return;
        }
        Entry entry = std::move(queue_.front());
        queue_.pop_front();
        running_ = entry.label;
        lock.unlock();
        Result result = run(entry);
        // Let go of before the lock is taken again: releasing what a job held may take time.
        entry.job = nullptr;
        lock.relock();
        // Posted before the job stops counting as running, so that a waiter who finds nothing
        // left also finds every outcome posted.
        QMetaObject::invokeMethod(
            this, [this, result = std::move(result)] { deliver(result); }, Qt::QueuedConnection);
        running_.reset();
        jobDone_.wakeAll();
    }
}

OrderedJobRunner::Result OrderedJobRunner::run(Entry& entry) {
    Result result{entry.label, {}, std::nullopt};
    try {
        result.outcome = entry.job();
    } catch (const std::exception& error) {
        result.failure = QString::fromLocal8Bit(error.what());
    } catch (...) {
        result.failure = QString();
    }
    return result;
}

// The job stops counting before its outcome runs: an outcome that asks the operator something
// lets them act on a runner that is no longer busy with it.
void OrderedJobRunner::deliver(const Result& result) {
    --pending_;
    if (result.failure) {
        emit jobFailed(result.label, *result.failure);
    } else if (result.outcome) {
        result.outcome();
    }
    announceBusy();
}

void OrderedJobRunner::announceBusy() {
    const bool busyNow = pending_ > 0;
    if (busyNow != announcedBusy_) {
        announcedBusy_ = busyNow;
        emit busyChanged(busyNow);
    }
}

QStringList OrderedJobRunner::waitForIdle(QDeadlineTimer deadline) {
    QStringList left;
    {
        QMutexLocker lock(&mutex_);
        while ((running_ || !queue_.empty()) && jobDone_.wait(&mutex_, deadline)) {
        }
        left = unfinishedLocked();
    }
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    return left;
}

QStringList OrderedJobRunner::abandonPending() {
    QStringList dropped;
    {
        QMutexLocker lock(&mutex_);
        for (const Entry& entry : queue_) {
            dropped.append(entry.label);
        }
        queue_.clear();
    }
    pending_ -= static_cast<int>(dropped.size());
    announceBusy();
    return dropped;
}

QStringList OrderedJobRunner::unfinishedLocked() const {
    QStringList labels;
    if (running_) {
        labels.append(*running_);
    }
    for (const Entry& entry : queue_) {
        labels.append(entry.label);
    }
    return labels;
}
