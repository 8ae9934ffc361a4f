/*
 * Fuzzes the link from tester bytes to the result board. A seeded noise source drops bursts into a
 * fake port, and TesterFramer polls it once per tick. Each read classed as a result frame is
 * decoded and turned into text by ResultBoard. The test then checks that every slot text and line
 * piece keeps its fixed character width and that Kind stays in 0–6. It also checks that a result
 * changes no slot but its own.
 */
#include "tester/ResultBoard.h"
#include "tester/TesterFramer.h"

#include <gtest/gtest.h>

#include <QList>
#include <random>
#include <utility>

namespace {

struct FakeTesterPort {
    QByteArray buffer;
    qint64 InBufferCount() const { return buffer.size(); }
    QByteArray Input() { return std::exchange(buffer, {}); }
};

// Counts Unicode code points through UCS-4, so a character outside the basic plane counts once
// where QString::size would count two UTF-16 units.
qsizetype characters(const QString& text) {
    return text.toUcs4().size();
}

// Random bytes with a bias towards what the tester sends, so that decoding and text building
// see many frames with slots and kinds near and beyond their ranges.
class TesterNoise {
public:
    explicit TesterNoise(unsigned seed) : random_(seed) {}

    // pick(0, 4) has five outcomes: one gives 0–20 random bytes, one gives 'Y' plus 0–3 bytes for
    // short frames and events, and the remaining three give a result-like frame.
    QByteArray nextBurst() {
        switch (pick(0, 4)) {
        case 0:
            return randomBytes(pick(0, 20));
        case 1:
            return QByteArray("Y") + randomBytes(pick(0, 3));
        default:
            return plausibleResultFrame();
        }
    }

    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

private:
    QByteArray randomBytes(int count) {
        QByteArray bytes;
        for (int i = 0; i < count; ++i) {
            bytes.append(static_cast<char>(pick(0, 255)));
        }
        return bytes;
    }

    // The frame is 13 to 17 bytes, so it is always long enough to be a result. Three times in
    // four, bytes 2 and 4 are held to 0–7, just past the slot and kind limits showResultFrame
    // tests. Otherwise they take any byte value.
    QByteArray plausibleResultFrame() {
        QByteArray frame = QByteArray("Y") + randomBytes(pick(12, 16));
        frame[2] = static_cast<char>(pick(0, 3) == 0 ? pick(0, 255) : pick(0, 7));
        frame[4] = static_cast<char>(pick(0, 3) == 0 ? pick(0, 255) : pick(0, 7));
        return frame;
    }

    std::mt19937 random_;
};

void expectSlotTextsAtTheirWidths(const ResultBoard& board) {
    for (const TestSlot& slot : board.TestSlots) {
        EXPECT_EQ(characters(slot.MeasuredSet), TestSlot::kMeasuredSetWidth);
        EXPECT_EQ(characters(slot.MeasuredValue), TestSlot::kMeasuredValueWidth);
        EXPECT_GE(slot.Kind, 0);
        EXPECT_LE(slot.Kind, 6);
    }
    const LinePieces& pieces = board.ResultPieces;
    EXPECT_EQ(characters(pieces.Name), LinePieces::kNameWidth);
    EXPECT_EQ(characters(pieces.Set), LinePieces::kSetWidth);
    EXPECT_EQ(characters(pieces.Reading), LinePieces::kReadingWidth);
    EXPECT_EQ(characters(pieces.Time), LinePieces::kTimeWidth);
    EXPECT_EQ(characters(pieces.Mark), LinePieces::kMarkWidth);
    // The result text is either empty or 23 to 26 characters long.
    EXPECT_TRUE(QList<qsizetype>({0, 23, 24, 25, 26}).contains(characters(board.ResultText)))
        << board.ResultText.toStdString();
}

// Takes a copy of the slots first so any change can be traced. Decoding must accept every frame
// the framer classed as a result. A line is expected only for slot 0–5 and kind 0–6. With no line,
// no slot may change at all.
void showResultFrame(ResultBoard& board, const QByteArray& frame) {
    const auto slotsBefore = board.TestSlots;
    ASSERT_TRUE(board.DecodeResult(frame));
    const auto line = board.BuildResultText();
    const int slot = board.CurrentResult.Slot;
    const bool hasLine = slot <= 5 && board.CurrentResult.Kind <= 6;
    ASSERT_EQ(line.has_value(), hasLine);
    for (int i = 0; i < kSlotCount; ++i) {
        if (i != slot || !hasLine) {
            EXPECT_EQ(board.TestSlots.at(static_cast<std::size_t>(i)),
                      slotsBefore.at(static_cast<std::size_t>(i)))
                << "slot " << i << " changed by a result for slot " << slot;
        }
    }
    if (line) {
        EXPECT_EQ(line->Text, board.ResultText);
        EXPECT_EQ(line->Slot, slot);
    }
}

// Runs 16 seeds of 50000 ticks each, stopping a seed at its first failure so one fault is not
// repeated thousands of times. Requiring over 100 result frames per seed shows the noise really
// reaches the board.
TEST(TesterLinkFuzz, RandomStreamsKeepTheBoardWithinItsSlotsAndWidths) {
    constexpr int kSeeds = 16;
    constexpr int kTicksPerSeed = 50000;
    for (unsigned seed = 1; seed <= kSeeds; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        TesterNoise noise(seed);
        FakeTesterPort port;
        TesterFramer framer;
        ResultBoard board;
        int resultFrames = 0;
        for (int tick = 0; tick < kTicksPerSeed && !testing::Test::HasFailure(); ++tick) {
            // Bursts arrive whole, split over ticks, or not at all for a few ticks.
            if (noise.pick(0, 2) == 0) {
                // The burst is cut at a random point. Half the time the tail is lost, so the
                // framer also sees truncated frames and fragments that merge with the next burst.
                const QByteArray burst = noise.nextBurst();
                const int cut = noise.pick(0, static_cast<int>(burst.size()));
                port.buffer += burst.left(cut);
                port.buffer += noise.pick(0, 1) == 0 ? burst.mid(cut) : QByteArray();
            }
            const auto read = framer.poll(port);
            if (read == TesterReadKind::ResultFrame) {
                ++resultFrames;
                showResultFrame(board, framer.lastFrame());
                expectSlotTextsAtTheirWidths(board);
            }
        }
        EXPECT_GT(resultFrames, 100);
    }
}

} // namespace
