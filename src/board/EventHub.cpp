/*
 * Keeps the latest kKeep published JSON texts in a ring numbered from 1, plus the latest status,
 * all under one mutex. Readers wait on one condition variable that publish, setStatus and stop all
 * signal, then copy out whatever follows the last sequence they sent.
 */
#include "board/EventHub.h"

void EventHub::publish(std::string json) {
    {
        const std::lock_guard lock(mutex_);
        ring_.push_back(std::move(json));
        ++last_;
        if (ring_.size() > kKeep) {
            ring_.pop_front();
        }
    }
    changed_.notify_all();
}

void EventHub::setStatus(std::string json) {
    {
        const std::lock_guard lock(mutex_);
        status_ = std::move(json);
    }
    changed_.notify_all();
}

std::string EventHub::status() const {
    const std::lock_guard lock(mutex_);
    return status_;
}

uint64_t EventHub::lastSequence() const {
    const std::lock_guard lock(mutex_);
    return last_;
}

EventHub::Batch EventHub::waitAfter(uint64_t after, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // A status change also wakes waiters, but the predicate sends them back to wait: only new
    // events or stop end the wait early.
    changed_.wait_for(lock, timeout, [&] { return stopped_ || last_ != after; });
    Batch batch;
    batch.stopped = stopped_;
    batch.last = last_;
    if (last_ == after || stopped_) {
        return batch;
    }
    // Example: last_ 5000 with 2048 kept gives first 2953. After 4990 yields 4991..5000 from
    // ring_[2038..2047], while after 2900 asks for a resync.
    const uint64_t first = last_ - ring_.size() + 1;
    if (after > last_ || after + 1 < first) {
        batch.resync = true;
        return batch;
    }
    for (uint64_t seq = after + 1; seq <= last_; ++seq) {
        batch.events.push_back(ring_[seq - first]);
    }
    return batch;
}

void EventHub::stop() {
    {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    changed_.notify_all();
}
