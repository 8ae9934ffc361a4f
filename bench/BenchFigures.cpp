/*
 * Small helpers for the benchmarks: milliseconds since a steady-clock point, the median of a list,
 * and kB figures read from /proc/self/status.
 */
#include "BenchFigures.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

double BenchFigures::msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double BenchFigures::median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    // For an even count this takes the upper of the two middle values, so four values give index
    // 2.
    return values[values.size() / 2];
}

long BenchFigures::statusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::atol(line.c_str() + std::string(field).size());
        }
    }
    return 0;
}
