#pragma once

#include "statistics/YieldFigures.h"

#include <array>
#include <optional>
#include <string_view>
#include <vector>

// Counts the failed items of the failed tests kind by kind, as the rows come, without holding
// them: how many, how many were never measured, and how far the measured ones missed their limit.
class FailureTally {
public:
    // One failed item: its kind (1 to 6), whether it got a result in its test, its reading and
    // its second and third parameters as stored.
    void add(int kind, bool tested, std::string_view measured, std::string_view second,
             std::string_view third);
    // Most failures first, then by kind; only kinds that failed.
    std::vector<YieldFigures::KindFailures> figures() const;

    // Reading divided by limit, where both begin with a number and go on in the same unit
    // ("25.00mA" over "20.00mA"); nothing for ">600mΩ", for a limit of 0 or for another unit.
    static std::optional<double> ratio(std::string_view measured, std::string_view limit);
    // How far a reading missed the bound it broke. Power and start-up current pass within a
    // range from the second parameter up to the third: a reading above it is measured against
    // the upper bound, one below it against the lower; one inside it broke no bound. The other
    // kinds have one limit, the second parameter.
    static std::optional<double> howFar(int kind, std::string_view measured,
                                        std::string_view second, std::string_view third);

private:
    struct Kind {
        qint64 failed = 0;
        qint64 untested = 0;
        qint64 compared = 0;
        double ratioSum = 0;
        double lowest = 0;
        double highest = 0;
    };

    std::array<Kind, kItemKindCodes> kinds_{};
};
