/*
 * Tests CommandParser by feeding it byte chunks and comparing the command types it emits. The
 * cases cover a table of splits and merges, a parameter frame holding command-like bytes, a
 * byte-by-byte feed against one chunk, and a random stream the parser must recover from. feedAll
 * keeps one parser across all chunks of a case, so what the parser carries between feeds is what
 * these tests exercise.
 */
#include "CommandParser.h"
#include "SimTestBytes.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using Type = TesterCommand::Type;

std::vector<TesterCommand> feedAll(const std::vector<QByteArray>& chunks) {
    // One parser serves the whole list. A command or frame cut between chunks must therefore be
    // joined by the parser itself.
    CommandParser parser;
    std::vector<TesterCommand> all;
    for (const QByteArray& chunk : chunks) {
        const auto commands = parser.feed(chunk);
        all.insert(all.end(), commands.begin(), commands.end());
    }
    return all;
}

std::vector<Type> typesOf(const std::vector<TesterCommand>& commands) {
    std::vector<Type> types;
    for (const auto& c : commands) {
        types.push_back(c.type);
    }
    return types;
}

struct ParseCase {
    const char* name;
    std::vector<QByteArray> chunks;
    std::vector<Type> expected;
};

TEST(CommandParser, TakesCommandsHoweverTheyAreSplitOrMerged) {
    // From the rows: '#' followed by a known upper-case letter is a command, and anything else
    // comes out as Noise, so "##G" gives Noise then Start. After Download the next 51 bytes form
    // one ParameterFrame, and a frame still short of them emits nothing yet.
    const ParseCase cases[] = {
        {"whole", {"#G"}, {Type::Start}},
        {"split", {"#", "G"}, {Type::Start}},
        {"merged", {"#A#Z#U"}, {Type::SelfCheckMode, Type::SelfCheckBegin, Type::Stop}},
        {"merged across chunks",
         {"#A#", "Z#", "U"},
         {Type::SelfCheckMode, Type::SelfCheckBegin, Type::Stop}},
        {"double mark", {"##G"}, {Type::Noise, Type::Start}},
        {"noise before", {"xy#G"}, {Type::Noise, Type::Start}},
        {"unknown letter", {"#Q#U"}, {Type::Noise, Type::Stop}},
        {"lower case is no command", {"#g"}, {Type::Noise}},
        {"download with frame",
         {"#S" + defaultGroupFrame()},
         {Type::Download, Type::ParameterFrame}},
        {"download then start",
         {"#S", defaultGroupFrame().left(20), defaultGroupFrame().mid(20) + "#G"},
         {Type::Download, Type::ParameterFrame, Type::Start}},
        {"partial frame waits", {"#S", defaultGroupFrame().left(50)}, {Type::Download}},
    };
    for (const ParseCase& c : cases) {
        EXPECT_EQ(typesOf(feedAll(c.chunks)), c.expected) << c.name;
    }
}

TEST(CommandParser, FrameBytesThatLookLikeCommandsStayInTheFrame) {
    // The 51-byte frame begins with "#G#U". Inside a frame those four bytes must not turn into
    // Start or Stop, and cutting the frame after its third byte also tests the split.
    QByteArray frame(51, '\0');
    frame.replace(0, 4, "#G#U");
    const auto commands = feedAll({"#S" + frame.left(3), frame.mid(3) + "#U"});
    ASSERT_EQ(typesOf(commands), (std::vector{Type::Download, Type::ParameterFrame, Type::Stop}));
    EXPECT_EQ(commands[1].bytes, frame);
}

TEST(CommandParser, ByteByByteFeedGivesTheSameAsOneChunk) {
    // This stream holds 7 commands: Start, Stop, Download, the frame, SelfCheckBegin after the
    // doubled mark, SelfCheckMode, and SelfCheckBegin after the 0xff noise byte.
    const QByteArray stream = "ab#G#U#S" + defaultGroupFrame() + "##Z#A\xff#Z";
    std::vector<QByteArray> single;
    for (const char b : stream) {
        single.push_back(QByteArray(1, b));
    }
    const auto whole = feedAll({stream});
    const auto trickled = feedAll(single);
    // Noise comes out per chunk, so only the commands are compared.
    const auto withoutNoise = [](std::vector<TesterCommand> commands) {
        std::erase_if(commands, [](const auto& c) { return c.type == Type::Noise; });
        return commands;
    };
    EXPECT_EQ(withoutNoise(whole), withoutNoise(trickled));
    EXPECT_EQ(withoutNoise(whole).size(), 7u);
}

TEST(CommandParser, RandomBytesNeverLoseTheStreamForGood) {
    // The fixed seed makes the random stream the same on every run.
    std::mt19937 random(12345);
    CommandParser parser;
    // There are 2000 chunks of 0 to 63 bytes, about one byte in four being '#'. So commands,
    // unknown letters and frames started by Download all occur.
    for (int round = 0; round < 2000; ++round) {
        QByteArray chunk(static_cast<int>(random() % 64), '\0');
        for (char& b : chunk) {
            b = static_cast<char>(random() % 4 == 0 ? '#' : random());
        }
        parser.feed(chunk);
    }
    // At worst the parser is inside a parameter frame: 51 bytes end it, then commands count.
    parser.feed(QByteArray(51, 'x'));
    // Start must be the last thing emitted. That shows the parser has left any frame and reads
    // commands again.
    const auto commands = parser.feed("#G");
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back().type, Type::Start);
}

} // namespace
