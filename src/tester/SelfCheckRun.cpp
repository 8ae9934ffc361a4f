/*
 * Drives the self-check's phases from clock readings. The constructor sets the ready time. tick()
 * compares the clock with dueAt_, either moving from Waiting to Ready or counting Running periods.
 * start() sends "#Z" and schedules the first period, and finish() sends "#U" only once.
 */
#include "tester/SelfCheckRun.h"

#include <QDeadlineTimer>
#include <algorithm>
#include <utility>

qint64 SelfCheckRun::steadyClock() {
    return QDeadlineTimer::current(Qt::PreciseTimer).deadline();
}

SelfCheckRun::SelfCheckRun(Send send, Clock now)
    : send_(std::move(send)), now_(std::move(now)), dueAt_(now_() + kReadyDelayMs) {}

SelfCheckRun::Step SelfCheckRun::tick() {
    const qint64 now = now_();
    switch (phase_) {
    case Phase::Waiting:
        if (now < dueAt_) {
            return Step::None;
        }
        phase_ = Phase::Ready;
        return Step::EnableStart;
    case Phase::Running: {
        if (now < dueAt_) {
            return Step::None;
        }
        // Counts every period that has passed since dueAt_. With dueAt_ 1000, kTickMs 200 and now
        // 1450, periods is 3 and the next due time becomes 1600.
        const qint64 periods = 1 + (now - dueAt_) / kTickMs;
        ticks_ = static_cast<int>(std::min<qint64>(kTicks, ticks_ + periods));
        dueAt_ += periods * kTickMs;
        if (ticks_ >= kTicks) {
            finish();
            return Step::Finish;
        }
        return Step::Mirror;
    }
    case Phase::Ready:
    case Phase::Finished:
        break;
    }
    return Step::None;
}

void SelfCheckRun::start() {
    if (!startEnabled()) {
        return;
    }
    phase_ = Phase::Running;
    dueAt_ = now_() + kTickMs;
    send_(QStringLiteral("#Z"));
}

void SelfCheckRun::finish() {
    if (phase_ == Phase::Finished) {
        return;
    }
    phase_ = Phase::Finished;
    send_(QStringLiteral("#U"));
}

qint64 SelfCheckRun::msUntilDue() const {
    if (phase_ != Phase::Waiting && phase_ != Phase::Running) {
        return -1;
    }
    return std::max<qint64>(0, dueAt_ - now_());
}
