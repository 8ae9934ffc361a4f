#pragma once

#include <QObject>
#include <QTimer>

class TestRun;

// The 20 ms poll of both serial lines, `tmrComTest`. It sleeps while nothing is buffered on
// either line and wakes at the first byte that arrives, so an idle program takes no wake-ups
// from it.
// Awake, it ticks as it always did: a read is still what arrived before the count stopped growing
// for one whole tick, and the first tick after a quiet spell comes one interval after the first
// byte, as it could have come without the sleep.
class LinePoll : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 20;

    explicit LinePoll(TestRun& run, QObject* parent = nullptr);

    // From now on for the rest of the run; a second start changes nothing.
    void start();
    void stop();
    // Bytes arrived on one of the lines.
    void wake();

    // Started, awake or asleep.
    bool running() const { return running_; }
    bool awake() const { return tmrComTest_.isActive(); }

private:
    void tick();

    TestRun& run_;
    QTimer tmrComTest_;
    bool running_ = false;
};
