#pragma once

#include "common/ItemKind.h"

#include <QString>
#include <QtGlobal>
#include <optional>
#include <vector>

// The yield figures of one statistics run. Rates are shares from 0 to 1 and have no value where
// nothing was counted.
struct YieldFigures {
    // The tests of one day ("yyyymmdd") or one hour ("hh") of a single day.
    struct Period {
        QString label;
        qint64 tests = 0;
        qint64 passed = 0;

        std::optional<double> passRate() const { return rate(passed, tests); }
    };

    // The items of one kind that did not pass.
    struct KindFailures {
        ItemKind kind = ItemKind::None;
        qint64 failed = 0;
        // Of `failed`, those stored without readings because the test stopped before them.
        qint64 untested = 0;
        // Of `failed`, those whose reading and limit are both numbers in the same unit.
        qint64 compared = 0;
        // Reading divided by limit over the compared ones.
        std::optional<double> meanRatio;
        std::optional<double> lowestRatio;
        std::optional<double> highestRatio;
    };

    qint64 tests = 0;
    qint64 passed = 0;
    qint64 products = 0;
    qint64 firstPassProducts = 0;
    bool perHour = false;
    // Oldest first: every day of the range, or every hour of a single day.
    std::vector<Period> periods;
    // Most failures first; only kinds that failed.
    std::vector<KindFailures> failures;

    qint64 failed() const { return tests - passed; }
    std::optional<double> passRate() const { return rate(passed, tests); }
    std::optional<double> firstPassYield() const { return rate(firstPassProducts, products); }

    static std::optional<double> rate(qint64 part, qint64 whole) {
        if (whole <= 0) {
            return std::nullopt;
        }
        return double(part) / double(whole);
    }
};
