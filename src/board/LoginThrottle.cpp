/*
 * Throttles logins per address and for the whole board under one mutex. admit() lets an attempt
 * through and counts it as trying until settle() reports the outcome. settle() adds failures, sets
 * lockedUntil with a doubling delay once kFreeFailures is reached, and records board-wide failure
 * times that boardWait() counts over the last minute. An accepted login erases or resets its
 * address and joins a bounded set of welcomed addresses that boardWait() lets through. Both the
 * address table and the welcomed set stop at kAddressesKept entries.
 */
#include "board/LoginThrottle.h"

#include <algorithm>

namespace {
constexpr std::chrono::minutes kBoardWindow{1};
// Doubling stops here; kLongestDelay caps it long before.
constexpr int kMostDoublings = 16;
} // namespace

std::chrono::seconds LoginThrottle::admit(const std::string& address, Clock::time_point now) {
    const std::lock_guard lock(mutex_);
    auto found = addresses_.find(address);
    if (found == addresses_.end()) {
        // When the table is full and no idle address can be forgotten, the newcomer is refused for
        // kLongestDelay and nothing is stored for it.
        if (!makeRoom(now)) {
            // Thousands of addresses failing at once: a newcomer waits as the board would.
            return kLongestDelay;
        }
        found = addresses_.emplace(address, Address{}).first;
    }
    Address& entry = found->second;
    // An address idle for more than kForgetAfter, with nothing in flight and no lock running,
    // starts again from zero failures.
    if (entry.trying == 0 && now >= entry.lockedUntil && now - entry.lastSeen > kForgetAfter) {
        entry.failures = 0;
    }
    // An attempt is free while finished failures plus attempts in flight stay under kFreeFailures.
    // With 3 failures, two parallel tries get through and a third must wait. After that, only one
    // attempt at a time goes through, and only once lockedUntil has passed.
    const bool free = entry.failures + entry.trying < kFreeFailures;
    const bool nextInTurn = entry.trying == 0 && now >= entry.lockedUntil;
    if (!free && !nextInTurn) {
        // At least one second, also while lockedUntil is past but another attempt is still in
        // flight.
        return std::max<std::chrono::seconds>(secondsUntil(entry.lockedUntil, now),
                                              std::chrono::seconds(1));
    }
    ++entry.trying;
    entry.lastSeen = now;
    return std::chrono::seconds(0);
}

std::chrono::seconds LoginThrottle::boardWait(const std::string& address, Clock::time_point now) {
    const std::lock_guard lock(mutex_);
    if (welcomed_.contains(address)) {
        return std::chrono::seconds(0);
    }
    // Drops failures older than a minute; settle() already keeps at most kBoardFailuresPerMinute
    // of them.
    while (!boardFailures_.empty() && now - boardFailures_.front() >= kBoardWindow) {
        boardFailures_.pop_front();
    }
    if (boardFailures_.size() < static_cast<size_t>(kBoardFailuresPerMinute)) {
        return std::chrono::seconds(0);
    }
    // Example: with 30 failures in the window and the oldest 40 s ago, the wait is 20 s.
    return std::max<std::chrono::seconds>(secondsUntil(boardFailures_.front() + kBoardWindow, now),
                                          std::chrono::seconds(1));
}

void LoginThrottle::settle(const std::string& address, bool accepted, Clock::time_point now) {
    const std::lock_guard lock(mutex_);
    const auto found = addresses_.find(address);
    // An address that admit() did not store has nothing to settle.
    if (found == addresses_.end()) {
        return;
    }
    Address& entry = found->second;
    entry.trying = std::max(0, entry.trying - 1);
    entry.lastSeen = now;
    if (accepted) {
        welcome(address);
        // With other attempts still in flight, the entry stays so that their settle() finds it,
        // but its failures are forgiven.
        if (entry.trying == 0) {
            addresses_.erase(found);
        } else {
            entry.failures = 0;
        }
        return;
    }
    ++entry.failures;
    if (entry.failures >= kFreeFailures) {
        entry.lockedUntil = now + delayAfter(entry.failures);
    }
    boardFailures_.push_back(now);
    if (boardFailures_.size() > static_cast<size_t>(kBoardFailuresPerMinute)) {
        boardFailures_.pop_front();
    }
}

size_t LoginThrottle::addressesKept() const {
    const std::lock_guard lock(mutex_);
    return addresses_.size();
}

// Forgets the addresses that are neither trying, nor waiting, nor recently seen; false when the
// table is still full of live ones.
bool LoginThrottle::makeRoom(Clock::time_point now) {
    if (addresses_.size() < kAddressesKept) {
        return true;
    }
    std::erase_if(addresses_, [now](const auto& pair) {
        const Address& entry = pair.second;
        return entry.trying == 0 && now >= entry.lockedUntil && now - entry.lastSeen > kForgetAfter;
    });
    return addresses_.size() < kAddressesKept;
}

void LoginThrottle::welcome(const std::string& address) {
    if (!welcomed_.insert(address).second) {
        return;
    }
    welcomedOrder_.push_back(address);
    // The oldest welcomed address is forgotten first once the set exceeds kAddressesKept.
    if (welcomedOrder_.size() > kAddressesKept) {
        welcomed_.erase(welcomedOrder_.front());
        welcomedOrder_.pop_front();
    }
}

std::chrono::seconds LoginThrottle::delayAfter(int failures) {
    // Example: the fifth failure waits 2 s, the sixth 4 s, the twelfth 256 s, and the thirteenth
    // or later hits the 300 s cap.
    const int doublings = std::min(failures - kFreeFailures, kMostDoublings);
    return std::min<std::chrono::seconds>(kFirstDelay * (1 << doublings), kLongestDelay);
}

std::chrono::seconds LoginThrottle::secondsUntil(Clock::time_point until, Clock::time_point now) {
    // Rounded up: an answer of "wait 0 s" would invite a refused try at once.
    return std::chrono::ceil<std::chrono::seconds>(std::max(until - now, Clock::duration::zero()));
}
