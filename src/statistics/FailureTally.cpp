/*
 * Keeps one running total per item kind, indexed by the kind's code, and reports each failed item
 * as the ratio of its reading to the bound it broke. figures() then lists the kinds that failed.
 * The parsing helpers trim spaces and require both texts to begin with a digit. They also require
 * an identical unit suffix before dividing, so only like quantities are compared.
 */
#include "statistics/FailureTally.h"

#include <algorithm>
#include <charconv>

namespace {

// Only spaces are trimmed, not tabs. A text of nothing but spaces gives an empty view, and once a
// non-space is found, find_last_not_of cannot fail.
std::string_view trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool startsWithDigit(std::string_view text) {
    return !text.empty() && text.front() >= '0' && text.front() <= '9';
}

// What follows the leading digits and points: "mA" of "25.00mA".
std::string_view unit(std::string_view text) {
    // For "25.00mA" the first character that is neither a digit nor a point is at index 5, which
    // gives "mA". A bare "20" gives an empty unit, so two unitless numbers count as the same unit.
    const size_t end = text.find_first_not_of("0123456789.");
    return end == std::string_view::npos ? std::string_view() : text.substr(end);
}

// The number the text begins with, read as far as it goes ("1.5.2" is 1.5), in any locale.
std::optional<double> leadingNumber(std::string_view text) {
    double value = 0;
    // The end pointer is ignored, so the unit after the number does not matter. from_chars accepts
    // no leading spaces, which the trimming has already removed.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

void FailureTally::add(int kind, bool tested, std::string_view measured, std::string_view second,
                       std::string_view third) {
    // The caller must pass a kind that indexes kinds_; it is not checked here.
    Kind& tally = kinds_[size_t(kind)];
    ++tally.failed;
    if (!tested) {
        ++tally.untested;
    }
    const std::optional<double> missed = howFar(kind, measured, second, third);
    if (!missed) {
        return;
    }
    // The first compared value seeds both extremes, because lowest and highest start at 0 and 0
    // would otherwise win every min for positive ratios.
    tally.lowest = tally.compared == 0 ? *missed : std::min(tally.lowest, *missed);
    tally.highest = tally.compared == 0 ? *missed : std::max(tally.highest, *missed);
    tally.ratioSum += *missed;
    ++tally.compared;
}

std::vector<YieldFigures::KindFailures> FailureTally::figures() const {
    std::vector<YieldFigures::KindFailures> figures;
    // Code 0 is never reported. Kinds are visited in ascending code order, which the stable sort
    // below keeps for equal counts.
    for (int code = 1; code < kItemKindCodes; ++code) {
        const Kind& tally = kinds_[size_t(code)];
        if (tally.failed == 0) {
            continue;
        }
        YieldFigures::KindFailures kind;
        kind.kind = ItemKind(code);
        kind.failed = tally.failed;
        kind.untested = tally.untested;
        kind.compared = tally.compared;
        if (tally.compared > 0) {
            kind.meanRatio = tally.ratioSum / double(tally.compared);
            kind.lowestRatio = tally.lowest;
            kind.highestRatio = tally.highest;
        }
        figures.push_back(kind);
    }
    std::stable_sort(figures.begin(), figures.end(),
                     [](const auto& a, const auto& b) { return a.failed > b.failed; });
    return figures;
}

std::optional<double> FailureTally::ratio(std::string_view measured, std::string_view limit) {
    const std::string_view reading = trimmed(measured);
    const std::string_view bound = trimmed(limit);
    if (!startsWithDigit(reading) || !startsWithDigit(bound) || unit(reading) != unit(bound)) {
        return std::nullopt;
    }
    const std::optional<double> value = leadingNumber(reading);
    const std::optional<double> boundValue = leadingNumber(bound);
    // A limit of 0 or below gives nothing, so the division below never divides by zero.
    if (!value || !boundValue || *boundValue <= 0) {
        return std::nullopt;
    }
    return *value / *boundValue;
}

std::optional<double> FailureTally::howFar(int kind, std::string_view measured,
                                           std::string_view second, std::string_view third) {
    if (kind != itemKindCode(ItemKind::Power) && kind != itemKindCode(ItemKind::Startup)) {
        // For the single-limit kinds the ratio is returned whether it is above or below 1.
        return ratio(measured, second);
    }
    // Take a range from 10A to 20A. A reading of 25A gives 25/20 = 1.25, which is returned. A
    // reading of 5A gives 0.25 here, not above 1, and then 5/10 = 0.5 below. A reading of 15A
    // gives 0.75 and then 1.5, so nothing is returned.
    if (const std::optional<double> over = ratio(measured, third); over && *over > 1) {
        return over;
    }
    if (const std::optional<double> under = ratio(measured, second); under && *under < 1) {
        return under;
    }
    return std::nullopt;
}
