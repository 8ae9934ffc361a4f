#pragma once

#include "statistics/StatisticsScope.h"
#include "statistics/YieldFigures.h"

#include <functional>
#include <optional>
#include <stop_token>

class Database;

// Computes the yield figures of a record database as its rows stream past, over the indexed
// columns where they suffice, so that a million records are counted without ever being held in
// memory. The definitions, as a
// quality engineer checks them:
//
// - A test is one stored record whose test date lies in the range and which matches the product
//   and line asked for. It passed when its overall verdict (`allpass`) is true; a record without
//   a verdict counts as failed. Pass rate = passed tests / tests.
// - A product is told apart by its barcode; a record without a barcode by its product number; a
//   record with neither belongs to no product and is left out of the first-pass yield. A
//   product's first test is its earliest record (test date, then test time) in the whole file,
//   whatever its line, name or type. The first-pass yield counts the products whose first test
//   lies in the date range and matches the product and line asked for: the share of them whose
//   first test passed. A product first tested before the range, or on another line, and retested
//   here is a retest, not a new product: a line's first-pass yield is that of the products it
//   was the first to test.
// - An item failed when its slot holds an item kind (1 to 6) and its pass flag is not true. An
//   item stored without readings because the test stopped before it counts as failed and is
//   also counted as untested. Items are only counted in tests that failed, since a test passes
//   only when all its items pass.
// - How far an item failed: its reading divided by the bound it broke, taken only where both are
//   numbers in the same unit (">600mΩ" is not a number). Ground bond, insulation, withstand and
//   leakage have one limit, the second parameter; power and start-up current pass within a range
//   from the second parameter to the third, so a reading above the range is divided by the
//   upper bound and one below it by the lower. Above 1 is over an upper bound (ground
//   resistance, currents, power); below 1 is under a lower one (insulation resistance, power).
// - Tests and pass rate for every day of the range; for a single day, for every hour of the
//   test time. A period without tests has no pass rate.
class YieldCalculator {
public:
    static constexpr int kStages = 3;

    // `stageDone` is called with 1 to kStages as the steps finish. Returns nothing once
    // `stop` has been requested (the running statement is interrupted); raises AppError when the
    // database fails.
    static std::optional<YieldFigures> compute(Database& database, const StatisticsScope& scope,
                                               std::stop_token stop,
                                               const std::function<void(int)>& stageDone = {});
};
