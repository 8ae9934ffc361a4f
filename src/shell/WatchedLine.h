#pragma once

#include "shell/LineState.h"

#include <functional>

class QtSerialPort;

// Follows one serial line through losses: an open line whose device goes (an adapter unplugged,
// the peer gone) turns lost, and a lost line is opened again, as it is set up, once its device is
// back. A line closed on purpose stays closed.
class WatchedLine {
public:
    // `reopen` opens the port from the stored settings and raises AppError when it cannot.
    WatchedLine(QtSerialPort& port, std::function<void()> reopen);

    LineState state() const { return state_; }
    // The line was opened or closed by the program; true when that is a change.
    bool set(LineState state);
    // One look at the line; true when its state changed.
    bool look();

private:
    bool lookAtOpenLine();
    bool lookForDevice();

    QtSerialPort& port_;
    std::function<void()> reopen_;
    LineState state_ = LineState::Closed;
};
