#include "board/EventHub.h"

#include <gtest/gtest.h>
#include <thread>

using namespace std::chrono_literals;

TEST(EventHubTest, AStreamGetsWhatCameAfterItsLastEventInOrder) {
    EventHub hub;
    hub.publish("a");
    const uint64_t after = hub.lastSequence();
    hub.publish("b");
    hub.publish("c");
    const EventHub::Batch batch = hub.waitAfter(after, 0ms);
    EXPECT_EQ(batch.events, (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(batch.last, 3u);
    EXPECT_FALSE(batch.resync);
}

// A page that fell further behind than the ring holds loads its view again instead of being
// queued for: the hub's memory does not grow with a slow page.
TEST(EventHubTest, AStreamTooFarBehindIsToldToLoadAgain) {
    EventHub hub;
    for (size_t i = 0; i < EventHub::kKeep + 10; ++i) {
        hub.publish(std::to_string(i));
    }
    EXPECT_TRUE(hub.waitAfter(5, 0ms).resync);
    EXPECT_TRUE(hub.waitAfter(hub.lastSequence() + 7, 0ms).resync);
    EXPECT_FALSE(hub.waitAfter(hub.lastSequence() - 1, 0ms).resync);
}

TEST(EventHubTest, AWaitingStreamWakesForAnEventAndAtTheStop) {
    EventHub hub;
    std::thread writer([&] {
        std::this_thread::sleep_for(20ms);
        hub.publish("x");
    });
    const EventHub::Batch batch = hub.waitAfter(0, 10s);
    writer.join();
    EXPECT_EQ(batch.events, std::vector<std::string>{"x"});
    std::thread stopper([&] {
        std::this_thread::sleep_for(20ms);
        hub.stop();
    });
    EXPECT_TRUE(hub.waitAfter(hub.lastSequence(), 10s).stopped);
    stopper.join();
}
