#pragma once

#include <QByteArray>
#include <chrono>

// A frame waiting to be sent, with the time it waits after the frame before it.
struct TimedFrame {
    QByteArray bytes;
    std::chrono::milliseconds delay{0};
};
