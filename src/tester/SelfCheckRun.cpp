#include "tester/SelfCheckRun.h"

#include <utility>

SelfCheckRun::SelfCheckRun(Send send) : send_(std::move(send)) {}

SelfCheckRun::Step SelfCheckRun::tick() {
    switch (phase_) {
    case Phase::Waiting:
        phase_ = Phase::Ready;
        return Step::EnableStart;
    case Phase::Ready:
    case Phase::Running:
        ++ticks_;
        if (ticks_ >= kTicks) {
            finish();
            return Step::Finish;
        }
        return Step::Mirror;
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
    send_(QStringLiteral("#Z"));
}

void SelfCheckRun::finish() {
    if (phase_ == Phase::Finished) {
        return;
    }
    phase_ = Phase::Finished;
    send_(QStringLiteral("#U"));
}
