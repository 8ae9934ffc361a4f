#pragma once

#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

// Failed logins, per client address and over the whole board, so that guessing the password is
// slow: an address has a few tries free, then waits a delay that doubles with each further
// failure, one try at a time; the board as a whole takes only so many failures a minute, after
// which only addresses that logged in before get through. An attempt counts from the moment it is
// let through until it is settled, so parallel guesses cannot outrun the count. Its memory is
// bounded whatever the number of addresses.
class LoginThrottle {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr int kFreeFailures = 5;
    static constexpr std::chrono::seconds kFirstDelay{2};
    static constexpr std::chrono::seconds kLongestDelay{300};
    static constexpr int kBoardFailuresPerMinute = 30;
    static constexpr size_t kAddressesKept = 4096;
    // An address quiet this long has its old failures forgiven.
    static constexpr std::chrono::minutes kForgetAfter{15};

    // Zero when the address may try now: the attempt is then counted until settle(). Otherwise
    // how long it must still wait; nothing is counted.
    std::chrono::seconds admit(const std::string& address, Clock::time_point now);
    // How long the board refuses this address after too many failures from all addresses; zero
    // for an address that logged in before.
    std::chrono::seconds boardWait(const std::string& address, Clock::time_point now);
    // The end of an admitted attempt: an accepted one forgives the address.
    void settle(const std::string& address, bool accepted, Clock::time_point now);

    size_t addressesKept() const;

private:
    struct Address {
        int failures = 0;
        int trying = 0;
        Clock::time_point lockedUntil;
        Clock::time_point lastSeen;
    };

    bool makeRoom(Clock::time_point now);
    void welcome(const std::string& address);
    static std::chrono::seconds delayAfter(int failures);
    static std::chrono::seconds secondsUntil(Clock::time_point until, Clock::time_point now);

    mutable std::mutex mutex_;
    std::unordered_map<std::string, Address> addresses_;
    // The times of the board's latest failures, at most kBoardFailuresPerMinute of them.
    std::deque<Clock::time_point> boardFailures_;
    // The addresses that logged in, the latest kAddressesKept of them, oldest first.
    std::unordered_set<std::string> welcomed_;
    std::deque<std::string> welcomedOrder_;
};
