#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <algorithm>
#include <cstddef>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

// What the model-based tests share: the first rule a sequence of events broke, the shortest
// sequence that still breaks one, seeded sequences of one-letter events, and the sizes a long
// local run sets through the environment.
struct ModelFailure {
    std::size_t step;
    std::string what;
};

// Runs of events, halving in length down to single events, are taken out while the rest still
// fails; `check` plays a sequence from a fresh start and gives its first failure.
template <typename Event, typename Check>
std::vector<Event> shortestFailing(Check& check, std::vector<Event> events, std::size_t failedAt) {
    events.resize(failedAt + 1);
    for (std::size_t chunk = events.size() / 2; chunk >= 1; chunk /= 2) {
        std::size_t from = 0;
        while (from < events.size()) {
            std::vector<Event> without = events;
            const auto first = without.begin() + static_cast<std::ptrdiff_t>(from);
            without.erase(
                first, first + static_cast<std::ptrdiff_t>(std::min(chunk, events.size() - from)));
            if (const std::optional<ModelFailure> failure = check.run(without)) {
                without.resize(failure->step + 1);
                events = std::move(without);
            } else {
                from += chunk;
            }
        }
    }
    return events;
}

// The variable's value, or `otherwise` when it is not set.
inline unsigned fromEnvironment(const char* name, unsigned otherwise) {
    const QByteArray given = qgetenv(name);
    return given.isEmpty() ? otherwise : given.toUInt();
}

// A sequence of one-letter events as its letters, and where it fails.
template <typename Check> std::string described(Check& check, const std::vector<char>& events) {
    std::ostringstream text;
    text << "events: " << std::string(events.begin(), events.end()) << "\n";
    if (const std::optional<ModelFailure> failure = check.run(events)) {
        text << "fails at step " << failure->step << ": " << failure->what << "\n";
    }
    return text.str();
}

// `runs` sequences of `steps` letters, each drawn from `weighted` (a letter as often as it is
// meant to come) from consecutive seeds, played through `check`. The first seed is
// PREFIX_SEED's, or drawn at random; PREFIX_RUNS and PREFIX_STEPS make a longer run. Gives the
// first failing seed with the shortest sequence that still fails, or nothing.
template <typename Check>
std::optional<std::string> firstFailingSeed(Check& check, const std::string& prefix,
                                            const std::string& weighted, unsigned runs,
                                            unsigned steps) {
    const unsigned firstSeed = fromEnvironment((prefix + "_SEED").c_str(), std::random_device{}());
    runs = fromEnvironment((prefix + "_RUNS").c_str(), runs);
    steps = fromEnvironment((prefix + "_STEPS").c_str(), steps);
    for (unsigned n = 0; n < runs; ++n) {
        const unsigned seed = firstSeed + n;
        std::mt19937 random(seed);
        std::uniform_int_distribution<std::size_t> pick(0, weighted.size() - 1);
        std::vector<char> events;
        for (unsigned i = 0; i < steps; ++i) {
            events.push_back(weighted[pick(random)]);
        }
        if (const std::optional<ModelFailure> failure = check.run(events)) {
            return "seed " + std::to_string(seed) + "\n" +
                   described(check, shortestFailing(check, events, failure->step));
        }
    }
    return std::nullopt;
}
