#pragma once

#include <QMutex>
#include <QWaitCondition>
#include <chrono>

// A door where work on another thread waits until the test opens it; the test can wait for the
// work to arrive there, which is its sign that the work has started and is now held.
class Gate {
public:
    // How long the work waits at most, so that a program that wrongly waits on the test's own
    // thread fails instead of hanging.
    static constexpr std::chrono::seconds kGiveUp{20};

    // On the working thread: arrives, then waits until the gate is open. False when it gave up.
    bool pass();
    // On the test's thread: waits until `count` arrivals in all, or the timeout.
    bool waitForArrivals(int count, std::chrono::milliseconds timeout);
    // Lets every waiting and every later arrival through.
    void open();

    int arrivals() const;
    // Arrivals that went through the gate, or gave up waiting.
    int departures() const;
    bool someoneGaveUp() const;

private:
    mutable QMutex mutex_;
    QWaitCondition changed_;
    int arrivals_ = 0;
    int departures_ = 0;
    bool open_ = false;
    bool gaveUp_ = false;
};
