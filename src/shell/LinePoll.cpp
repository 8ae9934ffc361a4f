#include "shell/LinePoll.h"

#include "tester/TestRun.h"

LinePoll::LinePoll(TestRun& run, QObject* parent) : QObject(parent), run_(run) {
    tmrComTest_.setObjectName(QStringLiteral("tmrComTest"));
    tmrComTest_.setInterval(kIntervalMs);
    tmrComTest_.setTimerType(Qt::PreciseTimer);
    connect(&tmrComTest_, &QTimer::timeout, this, &LinePoll::tick);
}

void LinePoll::start() {
    running_ = true;
    wake();
}

void LinePoll::stop() {
    running_ = false;
    tmrComTest_.stop();
}

// A running timer is left alone: restarting it would shift the ticks of a read still arriving.
void LinePoll::wake() {
    if (running_ && !tmrComTest_.isActive()) {
        tmrComTest_.start();
    }
}

// Bytes reach the port's buffer only from the event loop, and each arrival wakes the poll; so
// once a tick finds both lines quiet, nothing can arrive unseen before the next wake.
void LinePoll::tick() {
    run_.tick();
    if (run_.quiet()) {
        tmrComTest_.stop();
    }
}
