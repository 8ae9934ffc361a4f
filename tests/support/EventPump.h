#pragma once

#include <chrono>
#include <functional>

// Runs the Qt event loop until `done` holds or the timeout passes; returns whether it held.
// Ports fill their buffers only while the loop runs, so tests wait for bytes this way.
bool pumpEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
