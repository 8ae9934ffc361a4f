#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

// The live events for the open pages: one writer (the live feed) appends to a ring of the last
// kKeep events, and each page's stream reads what came after the last event it sent. Nothing is
// queued per page and publish never waits for a page, so a slow or dead browser holds up only its
// own stream: one that falls more than kKeep events behind is told to load its view again. The
// latest heartbeat summary is kept apart, so that a page that opens gets it at once.
class EventHub {
public:
    static constexpr size_t kKeep = 2048;

    struct Batch {
        // Events after the one asked for, each a JSON text, with the sequence number of the last.
        std::vector<std::string> events;
        uint64_t last = 0;
        // The page fell behind the ring (or asked for an event the hub never had): it must load
        // its view again.
        bool resync = false;
        bool stopped = false;
    };

    void publish(std::string json);
    void setStatus(std::string json);
    std::string status() const;
    uint64_t lastSequence() const;

    // Waits up to `timeout` for events after `after`; an empty batch when none came.
    Batch waitAfter(uint64_t after, std::chrono::milliseconds timeout);
    // Wakes and ends every stream (at shut-down).
    void stop();

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> ring_;
    // Sequence number of ring_.back(); ring_.front() is last_ - ring_.size() + 1.
    uint64_t last_ = 0;
    std::string status_;
    bool stopped_ = false;
};
