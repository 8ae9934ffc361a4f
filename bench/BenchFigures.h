#pragma once

#include <chrono>
#include <vector>

// The small measures every benchmark prints: elapsed milliseconds, medians, and the program's
// own memory as /proc tells it.
class BenchFigures {
public:
    using Clock = std::chrono::steady_clock;

    static double msSince(Clock::time_point start);
    static double median(std::vector<double> values);
    // A kB field of /proc/self/status ("VmRSS:", "VmHWM:"), 0 when absent.
    static long statusKb(const char* field);
};
