/*
 * Holds a worker thread until the test opens it. Arrivals and departures are counted under one
 * mutex, with one condition that both sides wait on, so every change wakes all waiters.
 */
#include "support/Gate.h"

#include <QDeadlineTimer>
#include <QMutexLocker>

bool Gate::pass() {
    QMutexLocker lock(&mutex_);
    // Counted and signalled before waiting, so waitForArrivals sees the arrival while the worker
    // is still held. A timed-out wait leaves open_ false.
    ++arrivals_;
    changed_.wakeAll();
    const QDeadlineTimer deadline(kGiveUp);
    while (!open_) {
        if (!changed_.wait(&mutex_, deadline)) {
            gaveUp_ = true;
            break;
        }
    }
    ++departures_;
    changed_.wakeAll();
    return open_;
}

bool Gate::waitForArrivals(int count, std::chrono::milliseconds timeout) {
    QMutexLocker lock(&mutex_);
    const QDeadlineTimer deadline(timeout);
    while (arrivals_ < count) {
        if (!changed_.wait(&mutex_, deadline)) {
            return false;
        }
    }
    return true;
}

void Gate::open() {
    QMutexLocker lock(&mutex_);
    open_ = true;
    changed_.wakeAll();
}

int Gate::arrivals() const {
    QMutexLocker lock(&mutex_);
    return arrivals_;
}

int Gate::departures() const {
    QMutexLocker lock(&mutex_);
    return departures_;
}

bool Gate::someoneGaveUp() const {
    QMutexLocker lock(&mutex_);
    return gaveUp_;
}
