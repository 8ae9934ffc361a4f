/*
 * Tests how TesterFramer sorts a tester read and when it takes the port's buffer. classify()
 * decides from the first byte and the length alone. A read starting with 'Y' is a short frame at 2
 * bytes, an event named by its third byte at 3 bytes, and a result frame at 13 bytes or more;
 * every other read is dropped. poll() and tick() take the buffer only on a tick where the count
 * matches the one remembered from the tick before. A read resets that remembered count to zero.
 */
#include "tester/TesterFramer.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Builds the bytes from ints, so embedded zeros and values above 127 can be written, which a C
// string literal would cut short or sign-confuse.
QByteArray bytes(std::initializer_list<int> values) {
    QByteArray result;
    for (int value : values) {
        result.append(static_cast<char>(value));
    }
    return result;
}

// Uses the twelve fixed bytes as given and pads with 'x' up to length. resultFrame(12) is exactly
// these bytes, which classify drops, so 13 is the shortest result frame.
QByteArray resultFrame(qsizetype length) {
    QByteArray frame = bytes({'Y', 0, 2, 0, 3, 0, 0xDC, 0x05, 0x08, 0x07, 0x03, 0x00});
    while (frame.size() < length) {
        frame.append('x');
    }
    return frame;
}

// A serial port whose receive buffer the test fills between ticks.
struct FakeTesterPort {
    QByteArray buffer;
    qint64 InBufferCount() const { return buffer.size(); }
    // Hands back everything buffered and leaves the buffer empty, as a port read drains it. The
    // tick test checks that emptiness to prove every arrival was taken.
    QByteArray Input() { return std::exchange(buffer, {}); }
};

struct ClassifyCase {
    const char* name;
    QByteArray read;
    TesterReadKind expected;
};

class TesterFramerClassify : public testing::TestWithParam<ClassifyCase> {};

TEST_P(TesterFramerClassify, JudgesByFirstByteAndLength) {
    EXPECT_EQ(TesterFramer::classify(GetParam().read), GetParam().expected);
}

// The boundaries are lengths 1, 2, 3, 4, 12 and 13 for a leading 'Y'. Any other first byte is
// dropped at every length. Extra bytes after a 13-byte frame still make one result.
INSTANTIATE_TEST_SUITE_P(
    Reads, TesterFramerClassify,
    testing::Values(
        ClassifyCase{"Empty", {}, TesterReadKind::Dropped},
        ClassifyCase{"SingleY", "Y", TesterReadKind::Dropped},
        ClassifyCase{"Short", bytes({'Y', 0}), TesterReadKind::ShortFrame},
        ClassifyCase{"ShortNotY", bytes({'X', 0}), TesterReadKind::Dropped},
        ClassifyCase{"Start", bytes({'Y', 0, 'S'}), TesterReadKind::TestStarted},
        ClassifyCase{"End", "YxE", TesterReadKind::TestEnded},
        ClassifyCase{"StopAtTester", "YxP", TesterReadKind::TestStopped},
        ClassifyCase{"UnknownLetter", "YxQ", TesterReadKind::OtherEvent},
        ClassifyCase{"LowercaseLetter", "Yxs", TesterReadKind::OtherEvent},
        ClassifyCase{"EventNotY", "XxS", TesterReadKind::Dropped},
        ClassifyCase{"FourBytes", "YxSx", TesterReadKind::Dropped},
        ClassifyCase{"TwelveBytes", resultFrame(12), TesterReadKind::Dropped},
        ClassifyCase{"Result13", resultFrame(13), TesterReadKind::ResultFrame},
        ClassifyCase{"Result14", resultFrame(14), TesterReadKind::ResultFrame},
        ClassifyCase{"ResultThenEnd", resultFrame(13) + "YxE", TesterReadKind::ResultFrame},
        ClassifyCase{"ResultNotY", "X" + resultFrame(13).mid(1), TesterReadKind::Dropped}),
    [](const auto& info) { return std::string(info.param.name); });

// What arrives in the port's buffer before each tick, and which reads the poll takes at which
// tick.
struct TickCase {
    const char* name;
    std::vector<QByteArray> arrivals;
    // Each pair is the tick index at which poll returned a read and the kind it returned.
    // lastFrame is the whole buffer taken by the final read.
    std::vector<std::pair<int, TesterReadKind>> reads;
    QByteArray lastFrame;
};

class TesterFramerTicks : public testing::TestWithParam<TickCase> {};

TEST_P(TesterFramerTicks, TakesTheBufferOnceItStopsGrowing) {
    const auto& c = GetParam();
    FakeTesterPort port;
    TesterFramer framer;
    std::vector<std::pair<int, TesterReadKind>> reads;
    // Each tick adds that tick's arrivals before polling, so an empty arrival is a tick on which
    // the count holds still. In TrickleTakenOnFirstUnchangedTick the counts are 3, 8, 13, 13, 13,
    // so the read comes at tick 3 and not again.
    for (int tick = 0; tick < static_cast<int>(c.arrivals.size()); ++tick) {
        port.buffer += c.arrivals.at(static_cast<std::size_t>(tick));
        if (const auto read = framer.poll(port)) {
            reads.emplace_back(tick, *read);
        }
    }
    EXPECT_EQ(reads, c.reads);
    // After a poll that read nothing, lastFrame still holds the earlier read.
    // SingleYTakenAndDropped shows a dropped read is remembered too.
    EXPECT_EQ(framer.lastFrame(), c.lastFrame);
    EXPECT_TRUE(port.buffer.isEmpty());
}

const QByteArray kFrame13 = resultFrame(13);

// In EqualLengthsAfterARead, "YxS" is read at tick 1 and the remembered count drops to 0. "YxE"
// then shows count 3 against 0 at tick 2 and is only read at tick 3. Without the reset, tick 2
// would match the old 3 and read early. Silence shows an empty buffer never yields a read.
INSTANTIATE_TEST_SUITE_P(
    Sequences, TesterFramerTicks,
    testing::Values(
        TickCase{"Silence", {{}, {}, {}}, {}, {}},
        TickCase{"TrickleTakenOnFirstUnchangedTick",
                 {kFrame13.left(3), kFrame13.mid(3, 5), kFrame13.mid(8), {}, {}},
                 {{3, TesterReadKind::ResultFrame}},
                 kFrame13},
        TickCase{"SingleYTakenAndDropped", {"Y", {}, {}}, {{1, TesterReadKind::Dropped}}, "Y"},
        TickCase{"FourteenByteResult",
                 {resultFrame(14), {}},
                 {{1, TesterReadKind::ResultFrame}},
                 resultFrame(14)},
        TickCase{"ResultMergedWithEndIsOneResult",
                 {kFrame13, "YxE", {}, {}},
                 {{2, TesterReadKind::ResultFrame}},
                 kFrame13 + "YxE"},
        TickCase{"ResultThenEndWithAGap",
                 {kFrame13, {}, {}, "YxE", {}},
                 {{1, TesterReadKind::ResultFrame}, {4, TesterReadKind::TestEnded}},
                 "YxE"},
        TickCase{"EqualLengthsAfterARead",
                 {"YxS", {}, "YxE", {}},
                 {{1, TesterReadKind::TestStarted}, {3, TesterReadKind::TestEnded}},
                 "YxE"},
        TickCase{"UnknownEventAndForeignStartIgnored",
                 {"YxQ", {}, "XxS", {}},
                 {{1, TesterReadKind::OtherEvent}, {3, TesterReadKind::Dropped}},
                 "XxS"}),
    [](const auto& info) { return std::string(info.param.name); });

// The first tick only remembers 5. A matching second tick reads and clears the memory to 0.
TEST(TesterFramer, ReadResetsTheRememberedCount) {
    TesterFramer framer;
    EXPECT_FALSE(framer.tick(5));
    EXPECT_EQ(framer.lastTesterCount(), 5);
    EXPECT_TRUE(framer.tick(5));
    EXPECT_EQ(framer.lastTesterCount(), 0);
}

// 65541 and 5 agree in their low 16 bits, so a count truncated to 16 bits would read at the second
// tick. Only the fourth tick, matching 65541 exactly, reads.
TEST(TesterFramer, CountsBeyondSixteenBitsDoNotWrap) {
    TesterFramer framer;
    EXPECT_FALSE(framer.tick(65536 + 5));
    EXPECT_FALSE(framer.tick(5));
    EXPECT_FALSE(framer.tick(65536 + 5));
    EXPECT_TRUE(framer.tick(65536 + 5));
}

} // namespace
