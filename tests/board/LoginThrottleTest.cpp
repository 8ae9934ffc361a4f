#include "board/LoginThrottle.h"

#include <gtest/gtest.h>
#include <string>

using namespace std::chrono_literals;
using Clock = LoginThrottle::Clock;

namespace {
const Clock::time_point kStart{};

// One failed attempt of the address at `at`; false when it was not even let through.
bool failOnce(LoginThrottle& throttle, const std::string& address, Clock::time_point at) {
    if (throttle.admit(address, at) != 0s) {
        return false;
    }
    throttle.settle(address, false, at);
    return true;
}
} // namespace

// After the free tries each further failure doubles the wait, up to the longest.
TEST(LoginThrottleTest, AnAddressWaitsLongerAfterEachFailure) {
    LoginThrottle throttle;
    Clock::time_point now = kStart;
    for (int i = 0; i < LoginThrottle::kFreeFailures; ++i) {
        ASSERT_TRUE(failOnce(throttle, "10.0.0.1", now));
    }
    struct Case {
        std::chrono::seconds wait;
    };
    for (const Case c : {Case{2s}, Case{4s}, Case{8s}, Case{16s}, Case{32s}, Case{64s}, Case{128s},
                         Case{256s}, Case{300s}, Case{300s}}) {
        EXPECT_EQ(throttle.admit("10.0.0.1", now), c.wait);
        EXPECT_EQ(throttle.admit("10.0.0.1", now + c.wait - 1s), 1s) << c.wait.count();
        now += c.wait;
        ASSERT_TRUE(failOnce(throttle, "10.0.0.1", now)) << c.wait.count();
    }
    EXPECT_EQ(throttle.admit("10.0.0.2", now), 0s) << "another address is not held up";
}

// Guesses sent in parallel are counted while they are checked, not after.
TEST(LoginThrottleTest, AttemptsCountFromTheMomentTheyAreLetThrough) {
    LoginThrottle throttle;
    for (int i = 0; i < LoginThrottle::kFreeFailures; ++i) {
        EXPECT_EQ(throttle.admit("10.0.0.1", kStart), 0s);
    }
    EXPECT_GT(throttle.admit("10.0.0.1", kStart + 1h), 0s) << "while five are still checked";
}

TEST(LoginThrottleTest, AGoodLoginOrAQuietQuarterHourForgivesTheFailures) {
    struct Case {
        const char* name;
        bool acceptLast;
        std::chrono::minutes quiet;
    };
    for (const Case c : {Case{"accepted", true, 0min}, Case{"quiet", false, 16min}}) {
        LoginThrottle throttle;
        for (int i = 0; i < LoginThrottle::kFreeFailures - 1; ++i) {
            ASSERT_TRUE(failOnce(throttle, "10.0.0.1", kStart));
        }
        ASSERT_EQ(throttle.admit("10.0.0.1", kStart), 0s);
        throttle.settle("10.0.0.1", c.acceptLast, kStart);
        const Clock::time_point later = kStart + c.quiet;
        for (int i = 0; i < LoginThrottle::kFreeFailures; ++i) {
            EXPECT_TRUE(failOnce(throttle, "10.0.0.1", later)) << c.name << " try " << i;
        }
        EXPECT_GT(throttle.admit("10.0.0.1", later), 0s) << c.name;
    }
}

// Many addresses each below their own limit still add up to the board's; a screen that logged
// in before keeps its page meanwhile.
TEST(LoginThrottleTest, TheBoardTakesOnlySoManyFailuresAMinute) {
    LoginThrottle throttle;
    ASSERT_EQ(throttle.admit("screen", kStart), 0s);
    throttle.settle("screen", true, kStart);
    for (int i = 0; i < LoginThrottle::kBoardFailuresPerMinute; ++i) {
        EXPECT_EQ(throttle.boardWait("guess", kStart + 1s), 0s);
        ASSERT_TRUE(failOnce(throttle, "10.0.1." + std::to_string(i), kStart + 1s));
    }
    EXPECT_EQ(throttle.boardWait("guess", kStart + 1s), 60s);
    EXPECT_EQ(throttle.boardWait("guess", kStart + 60s), 1s);
    EXPECT_EQ(throttle.boardWait("guess", kStart + 61s), 0s);
    EXPECT_EQ(throttle.boardWait("screen", kStart + 1s), 0s);
}

// A sweep over more addresses than are kept neither grows the table nor locks out newcomers
// once the old failures are a quarter hour old.
TEST(LoginThrottleTest, MemoryStaysBoundedOverManyAddresses) {
    LoginThrottle throttle;
    for (size_t i = 0; i < LoginThrottle::kAddressesKept; ++i) {
        ASSERT_TRUE(failOnce(throttle, "a" + std::to_string(i), kStart));
    }
    EXPECT_EQ(throttle.admit("newcomer", kStart + 1min), LoginThrottle::kLongestDelay);
    // Three more sweeps, each a quarter hour after the one before.
    for (size_t i = 0; i < 3 * LoginThrottle::kAddressesKept; ++i) {
        const auto at = kStart + 16min * static_cast<int>(1 + i / LoginThrottle::kAddressesKept);
        ASSERT_TRUE(failOnce(throttle, "b" + std::to_string(i), at)) << i;
        ASSERT_LE(throttle.addressesKept(), LoginThrottle::kAddressesKept);
    }
}
