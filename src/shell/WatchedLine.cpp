#include "shell/WatchedLine.h"

#include "common/AppError.h"
#include "platform/QtSerialPort.h"

WatchedLine::WatchedLine(QtSerialPort& port, std::function<void()> reopen)
    : port_(port), reopen_(std::move(reopen)) {}

bool WatchedLine::set(LineState state) {
    const bool changed = state != state_;
    state_ = state;
    return changed;
}

bool WatchedLine::look() {
    switch (state_) {
    case LineState::Open:
        return lookAtOpenLine();
    case LineState::Lost:
        return lookForDevice();
    case LineState::Closed:
        break;
    }
    return false;
}

bool WatchedLine::lookAtOpenLine() {
    port_.noticeVanishedDevice();
    return port_.LineLost() && set(LineState::Lost);
}

// A device that is back but will not open yet (still settling, or taken by another program) is
// tried again at the next look; the loss has been told already.
bool WatchedLine::lookForDevice() {
    if (!port_.DeviceAvailable()) {
        return false;
    }
    try {
        reopen_();
    } catch (const AppError&) {
        return false;
    }
    return set(LineState::Open);
}
