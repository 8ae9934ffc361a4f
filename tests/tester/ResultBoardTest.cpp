/*
 * Tests ResultBoard and ResultFormat. The board decodes a result frame from the tester into
 * CurrentResult, builds the coloured result line for it, and updates the TestSlot of the frame's
 * slot; ResultFormat supplies the reading text and the colour per kind. resultFrame assembles a
 * 13-byte frame from named fields and frameBytes from raw bytes, so cases can use either. The
 * cases cover decoding and the verdict taken from the fail byte, exact line texts for every kind,
 * how the mark piece carries over between frames, empty and ignored frames, resetting for a new
 * test, the colours, and a sweep of every 16-bit reading.
 */
#include "tester/ResultBoard.h"
#include "common/BgrColour.h"
#include "tester/ResultFormat.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Values that resultFrame packs into a frame; the last three become 16-bit fields.
struct FrameFields {
    int slot = 0;
    int failByte = 0;
    int kind = 0;
    int setValue = 0;
    int reading = 0;
    int seconds = 0;
};

QByteArray resultFrame(const FrameFields& f) {
    const auto low = [](int v) { return static_cast<char>(v & 0xFF); };
    const auto high = [](int v) { return static_cast<char>((v >> 8) & 0xFF); };
    // Layout: 'Y', a zero, slot, fail byte, kind, a zero, then set value, reading and seconds each
    // low byte first, and a closing 'x'; e.g. 1500 goes out as 0xDC 0x05.
    return QByteArray{"Y"} + '\x00' + low(f.slot) + low(f.failByte) + low(f.kind) + '\x00' +
           low(f.setValue) + high(f.setValue) + low(f.reading) + high(f.reading) + low(f.seconds) +
           high(f.seconds) + 'x';
}

QByteArray frameBytes(std::initializer_list<int> values) {
    QByteArray result;
    for (int value : values) {
        result.append(static_cast<char>(value));
    }
    return result;
}

// ---- decoding ----

struct DecodeCase {
    const char* name;
    QByteArray frame;
    ItemResult expected;
};

// Expected ItemResult fields are slot, kind, set value, reading, seconds and whether the item
// passed.
class ResultDecode : public testing::TestWithParam<DecodeCase> {};

TEST_P(ResultDecode, ReadsSlotKindValuesAndVerdict) {
    const auto decoded = ItemResult::decode(GetParam().frame);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, GetParam().expected);
}

// The cases fit a rule where slot n fails when bit n of the fail byte is set: slot 2 fails on 4
// and passes on 3, slot 7 fails on 128 and passes on 127, and slots 8 and up never fail. The
// closing byte is not needed, so 12 bytes decode, and the 16-bit fields are unsigned.
INSTANTIATE_TEST_SUITE_P(
    Frames, ResultDecode,
    testing::Values(
        DecodeCase{"WithstandSlot2",
                   frameBytes({'Y', 0, 2, 0, 3, 0, 0xDC, 0x05, 0x08, 0x07, 0x03, 0x00, 'x'}),
                   {2, 3, 1500, 1800, 3, true}},
        DecodeCase{"Slot2FailByte4Fails",
                   resultFrame({2, 4, 3, 1500, 1800, 3}),
                   {2, 3, 1500, 1800, 3, false}},
        DecodeCase{"Slot2FailByte3Passes",
                   resultFrame({2, 3, 3, 1500, 1800, 3}),
                   {2, 3, 1500, 1800, 3, true}},
        DecodeCase{
            "Slot0FailByte1Fails", resultFrame({0, 1, 1, 25, 499, 0}), {0, 1, 25, 499, 0, false}},
        DecodeCase{
            "Slot7FailByte128Fails", resultFrame({7, 128, 1, 0, 0, 0}), {7, 1, 0, 0, 0, false}},
        DecodeCase{
            "Slot7FailByte127Passes", resultFrame({7, 127, 1, 0, 0, 0}), {7, 1, 0, 0, 0, true}},
        DecodeCase{"Slot8NeverFails", resultFrame({8, 255, 1, 0, 0, 0}), {8, 1, 0, 0, 0, true}},
        DecodeCase{
            "Slot255NeverFails", resultFrame({255, 255, 255, 0, 0, 0}), {255, 255, 0, 0, 0, true}},
        DecodeCase{"ValuesAreUnsigned",
                   resultFrame({5, 0, 6, 0xFFFF, 0x8000, 0xFF7F}),
                   {5, 6, 65535, 32768, 65407, true}},
        DecodeCase{"TwelveBytesAreEnough",
                   resultFrame({1, 0, 2, 500, 99, 1}).left(12),
                   {1, 2, 500, 99, 1, true}}),
    [](const auto& info) { return std::string(info.param.name); });

// Eleven bytes are one short of what decoding needs; the failed decode must leave the earlier
// result in place.
TEST(ResultDecodeShort, ElevenBytesDecodeToNothingAndLeaveTheBoard) {
    ResultBoard board;
    ASSERT_TRUE(board.DecodeResult(resultFrame({3, 0, 5, 220, 100, 0})));
    const ItemResult before = board.CurrentResult;
    EXPECT_FALSE(board.DecodeResult(resultFrame({1, 0, 1, 1, 1, 1}).left(11)));
    EXPECT_EQ(board.CurrentResult, before);
}

// ---- result lines ----

struct LineCase {
    const char* name;
    FrameFields frame;
    const char* line;
    const char* measuredSet;
    const char* measuredValue;
    std::uint32_t colour;
};

// Lets gtest print a case by its name in failure messages instead of dumping its bytes.
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

class ResultLineText : public testing::TestWithParam<LineCase> {};

// Checks the whole text, that ResultText holds the same text, the slot and colour of the line, and
// what the frame wrote into its TestSlot.
TEST_P(ResultLineText, IsCharacterExact) {
    const auto& c = GetParam();
    ResultBoard board;
    ASSERT_TRUE(board.DecodeResult(resultFrame(c.frame)));
    const auto line = board.BuildResultText();

    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->Text, QString::fromUtf8(c.line));
    EXPECT_EQ(board.ResultText, QString::fromUtf8(c.line));
    EXPECT_EQ(line->Slot, c.frame.slot);
    EXPECT_EQ(line->Colour, c.colour);
    const TestSlot& slot = board.TestSlots.at(static_cast<std::size_t>(c.frame.slot));
    EXPECT_EQ(slot.Kind, c.frame.kind);
    EXPECT_EQ(slot.MeasuredSet, QString::fromUtf8(c.measuredSet));
    EXPECT_EQ(slot.MeasuredValue, QString::fromUtf8(c.measuredValue));
    EXPECT_EQ(slot.Passed, board.CurrentResult.Passed);
}

// BGR values per kind, as ResultFormat::kindColour returns them.
constexpr std::uint32_t kGround = 0xC0C0FF;
constexpr std::uint32_t kInsulation = 0xC0E0FF;
constexpr std::uint32_t kWithstand = 0xC0FFFF;
constexpr std::uint32_t kLeakage = 0xC0FFC0;
constexpr std::uint32_t kPower = 0xFFFFC0;
constexpr std::uint32_t kStartup = 0xFFC0C0;

// Ground readings are tenths of mΩ: below 500 they keep one decimal (499 → 49.9), from 500 to 6000
// they are whole numbers rounded half to even (505 → 50, 515 → 52), and above 6000 they read
// ">600". A line is the kind label, a space, the 7-wide set piece, the 8-wide reading piece, the
// 4-wide time and the mark; a time of 1000 leaves no room for the s.
INSTANTIATE_TEST_SUITE_P(Ground, ResultLineText,
                         testing::Values(LineCase{"Reading499",
                                                  {0, 0, 1, 25, 499, 0},
                                                  "接地 25A    49.9mΩ   0s  √ ",
                                                  "25A    ",
                                                  "49.9mΩ  ",
                                                  kGround},
                                         LineCase{"Reading0",
                                                  {0, 0, 1, 25, 0, 0},
                                                  "接地 25A    0.0mΩ    0s  √ ",
                                                  "25A    ",
                                                  "0.0mΩ   ",
                                                  kGround},
                                         LineCase{"Reading500",
                                                  {0, 0, 1, 25, 500, 0},
                                                  "接地 25A    50mΩ     0s  √ ",
                                                  "25A    ",
                                                  "50mΩ    ",
                                                  kGround},
                                         LineCase{"Reading505HalfToEvenDown",
                                                  {0, 0, 1, 25, 505, 0},
                                                  "接地 25A    50mΩ     0s  √ ",
                                                  "25A    ",
                                                  "50mΩ    ",
                                                  kGround},
                                         LineCase{"Reading515HalfToEvenUp",
                                                  {0, 0, 1, 25, 515, 0},
                                                  "接地 25A    52mΩ     0s  √ ",
                                                  "25A    ",
                                                  "52mΩ    ",
                                                  kGround},
                                         LineCase{"Reading6000",
                                                  {0, 0, 1, 25, 6000, 0},
                                                  "接地 25A    600mΩ    0s  √ ",
                                                  "25A    ",
                                                  "600mΩ   ",
                                                  kGround},
                                         LineCase{"Reading6001",
                                                  {0, 0, 1, 25, 6001, 0},
                                                  "接地 25A    >600mΩ   0s  √ ",
                                                  "25A    ",
                                                  ">600mΩ  ",
                                                  kGround},
                                         LineCase{"FailedAtTheEnd",
                                                  {1, 2, 1, 25, 1234, 0},
                                                  "接地 25A    123mΩ    0s  × ",
                                                  "25A    ",
                                                  "123mΩ   ",
                                                  kGround},
                                         LineCase{"TimeOf1000CutToFourCharacters",
                                                  {0, 1, 1, 25, 100, 1000},
                                                  "接地 25A    10.0mΩ   1000× ",
                                                  "25A    ",
                                                  "10.0mΩ  ",
                                                  kGround}),
                         [](const auto& info) { return std::string(info.param.name); });

// Insulation works the same way in tenths of MΩ with limits of 100 and 10000: 99 → 9.9, 115 → 12,
// 10001 → ">1000".
INSTANTIATE_TEST_SUITE_P(Insulation, ResultLineText,
                         testing::Values(LineCase{"Reading99",
                                                  {1, 0, 2, 500, 99, 0},
                                                  "绝缘 500V   9.9MΩ    0s  √ ",
                                                  "500V   ",
                                                  "9.9MΩ   ",
                                                  kInsulation},
                                         LineCase{"Reading100",
                                                  {1, 0, 2, 500, 100, 0},
                                                  "绝缘 500V   10MΩ     0s  √ ",
                                                  "500V   ",
                                                  "10MΩ    ",
                                                  kInsulation},
                                         LineCase{"Reading105HalfToEvenDown",
                                                  {1, 0, 2, 500, 105, 0},
                                                  "绝缘 500V   10MΩ     0s  √ ",
                                                  "500V   ",
                                                  "10MΩ    ",
                                                  kInsulation},
                                         LineCase{"Reading115HalfToEvenUp",
                                                  {1, 0, 2, 500, 115, 0},
                                                  "绝缘 500V   12MΩ     0s  √ ",
                                                  "500V   ",
                                                  "12MΩ    ",
                                                  kInsulation},
                                         LineCase{"Reading10000",
                                                  {1, 0, 2, 500, 10000, 0},
                                                  "绝缘 500V   1000MΩ   0s  √ ",
                                                  "500V   ",
                                                  "1000MΩ  ",
                                                  kInsulation},
                                         LineCase{"Reading10001",
                                                  {1, 0, 2, 500, 10001, 0},
                                                  "绝缘 500V   >1000MΩ  0s  √ ",
                                                  "500V   ",
                                                  ">1000MΩ ",
                                                  kInsulation}),
                         [](const auto& info) { return std::string(info.param.name); });

// Withstand readings are hundredths of mA. A passing frame with seconds left has no mark, while a
// failing one shows × even mid-run. At 65535 the time is cut to its first four characters, 6553.
INSTANTIATE_TEST_SUITE_P(Withstand, ResultLineText,
                         testing::Values(LineCase{"RunningHasNoMark",
                                                  {2, 0, 3, 1500, 1800, 3},
                                                  "耐压 1500V  18.00mA   3s  ",
                                                  "1500V  ",
                                                  "18.00mA ",
                                                  kWithstand},
                                         LineCase{"FailedWhileRunning",
                                                  {2, 4, 3, 1500, 1800, 3},
                                                  "耐压 1500V  18.00mA   3s  × ",
                                                  "1500V  ",
                                                  "18.00mA ",
                                                  kWithstand},
                                         LineCase{"PassedAtTheEnd",
                                                  {2, 3, 3, 1500, 5, 0},
                                                  "耐压 1500V  0.05mA    0s  √ ",
                                                  "1500V  ",
                                                  "0.05mA  ",
                                                  kWithstand},
                                         LineCase{"LargestValues",
                                                  {2, 4, 3, 65535, 65535, 65535},
                                                  "耐压 65535V 655.35mA  6553× ",
                                                  "65535V ",
                                                  "655.35mA",
                                                  kWithstand}),
                         [](const auto& info) { return std::string(info.param.name); });

// Leakage readings are thousandths of mA with three decimals up to 10000, then two decimals
// rounded half to even: 10005 → 10.00, and both 10015 and 10025 → 10.02.
INSTANTIATE_TEST_SUITE_P(Leakage, ResultLineText,
                         testing::Values(LineCase{"Reading5",
                                                  {3, 0, 4, 250, 5, 0},
                                                  "泄漏 250V   0.005mA   0s  √ ",
                                                  "250V   ",
                                                  "0.005mA ",
                                                  kLeakage},
                                         LineCase{"Reading10000",
                                                  {3, 0, 4, 250, 10000, 0},
                                                  "泄漏 250V   10.000mA  0s  √ ",
                                                  "250V   ",
                                                  "10.000mA",
                                                  kLeakage},
                                         LineCase{"Reading10005HalfToEvenDown",
                                                  {3, 0, 4, 250, 10005, 0},
                                                  "泄漏 250V   10.00mA   0s  √ ",
                                                  "250V   ",
                                                  "10.00mA ",
                                                  kLeakage},
                                         LineCase{"Reading10015HalfToEvenUp",
                                                  {3, 0, 4, 250, 10015, 0},
                                                  "泄漏 250V   10.02mA   0s  √ ",
                                                  "250V   ",
                                                  "10.02mA ",
                                                  kLeakage},
                                         LineCase{"Reading10025HalfToEvenDown",
                                                  {3, 0, 4, 250, 10025, 0},
                                                  "泄漏 250V   10.02mA   0s  √ ",
                                                  "250V   ",
                                                  "10.02mA ",
                                                  kLeakage},
                                         LineCase{"Reading65535",
                                                  {3, 0, 4, 250, 65535, 0},
                                                  "泄漏 250V   65.54mA   0s  √ ",
                                                  "250V   ",
                                                  "65.54mA ",
                                                  kLeakage}),
                         [](const auto& info) { return std::string(info.param.name); });

// Power readings are whole watts and startup readings hundredths of A; slot 5 fails on fail byte
// 32, its bit 5.
INSTANTIATE_TEST_SUITE_P(PowerAndStartup, ResultLineText,
                         testing::Values(LineCase{"Power6000",
                                                  {4, 0, 5, 220, 6000, 0},
                                                  "功率 220V   6000W     0s  √ ",
                                                  "220V   ",
                                                  "6000W   ",
                                                  kPower},
                                         LineCase{"Startup2050",
                                                  {5, 0, 6, 220, 2050, 0},
                                                  "启动 220V   20.50A    0s  √ ",
                                                  "220V   ",
                                                  "20.50A  ",
                                                  kStartup},
                                         LineCase{"StartupSlot5FailByte32Fails",
                                                  {5, 32, 6, 220, 7, 0},
                                                  "启动 220V   0.07A     0s  × ",
                                                  "220V   ",
                                                  "0.07A   ",
                                                  kStartup}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- running and marks, empty slots, frames without a line ----

class ResultBoardSequence : public testing::Test {
protected:
    // Every frame in these tests must decode; the result is the line, or nothing when the frame
    // makes none.
    std::optional<ResultLine> show(const FrameFields& frame) {
        EXPECT_TRUE(board.DecodeResult(resultFrame(frame)));
        return board.BuildResultText();
    }

    ResultBoard board;
};

// The mark piece starts as two spaces, and a running withstand frame keeps whatever mark the last
// finished item left, even though its own text ends at the time.
TEST_F(ResultBoardSequence, RunningLineKeepsThePreviousMarkPiece) {
    EXPECT_EQ(board.ResultPieces.Mark, "  ");
    show({2, 0, 3, 1500, 1800, 3});
    EXPECT_EQ(board.ResultPieces.Mark, "  ");

    show({0, 0, 1, 25, 499, 0});
    EXPECT_EQ(board.ResultPieces.Mark, QStringLiteral("√ "));

    show({2, 0, 3, 1500, 1800, 2});
    EXPECT_EQ(board.ResultPieces.Mark, QStringLiteral("√ "));
    EXPECT_EQ(board.ResultText, QStringLiteral("耐压 1500V  18.00mA   2s  "));

    // A failing frame sets × mid-run, and the running frame that follows keeps it.
    show({2, 4, 3, 1500, 2500, 1});
    EXPECT_EQ(board.ResultPieces.Mark, QStringLiteral("× "));
    show({3, 0, 4, 250, 100, 4});
    EXPECT_EQ(board.ResultPieces.Mark, QStringLiteral("× "));
}

TEST_F(ResultBoardSequence, EmptySlotClearsTheLineAndKeepsThePieces) {
    show({1, 1, 2, 500, 10001, 0});
    const LinePieces piecesBefore = board.ResultPieces;

    // Kind 0 empties the slot: a line with empty text in the result-area colour, ResultText
    // cleared, pieces kept, readings set to "*" padded to their widths, and the slot counted as
    // passed even with fail byte 255.
    const auto line = show({1, 255, 0, 999, 999, 9});

    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(*line, (ResultLine{1, QString(), ResultFormat::kResultAreaColour}));
    EXPECT_TRUE(board.ResultText.isEmpty());
    EXPECT_EQ(board.ResultPieces, piecesBefore);
    const TestSlot& slot = board.TestSlots.at(1);
    EXPECT_EQ(slot.Kind, 0);
    EXPECT_EQ(slot.MeasuredSet, "*      ");
    EXPECT_EQ(slot.MeasuredValue, "*       ");
    EXPECT_TRUE(slot.Passed);
}

TEST_F(ResultBoardSequence, ResultKeepsTheSlotParametersAndOtherSlots) {
    // A reference into the board, so the checks after show() see what the frame left in it:
    // parameters kept, Passed cleared.
    TestSlot& slot = board.TestSlots.at(2);
    slot.ParamFirst = "1500V  ";
    slot.ParamThird = QStringLiteral("冷态      ");
    const auto othersBefore = board.TestSlots;

    show({2, 4, 3, 1500, 1800, 0});

    EXPECT_EQ(slot.ParamFirst, "1500V  ");
    EXPECT_EQ(slot.ParamThird, QStringLiteral("冷态      "));
    EXPECT_FALSE(slot.Passed);
    for (std::size_t i : {0u, 1u, 3u, 4u, 5u}) {
        EXPECT_EQ(board.TestSlots.at(i), othersBefore.at(i)) << "slot " << i;
    }
}

// A group of ground, withstand, nothing, leakage, nothing, power: the first product passes every
// item; the next stops at the tester after its ground item failed.
TEST_F(ResultBoardSequence, ANewTestForgetsTheLastProductsReadingsAndVerdicts) {
    // Kind 0 marks a slot with no item in this group.
    const int groupKinds[kSlotCount] = {1, 3, 0, 4, 0, 5};
    for (std::size_t i = 0; i < board.TestSlots.size(); ++i) {
        board.TestSlots.at(i).GroupKind = groupKinds[i];
    }
    board.beginTest();
    for (int slot = 0; slot < kSlotCount; ++slot) {
        show({slot, 0, groupKinds[slot], 220, 100, 0});
    }

    // The second beginTest must wipe the first product's readings and verdicts; only slot 0 then
    // gets a result.
    board.beginTest();
    show({0, 1, 1, 25, 6001, 0});

    const TestSlot& ground = board.TestSlots.at(0);
    EXPECT_TRUE(ground.Tested);
    EXPECT_FALSE(ground.Passed);
    EXPECT_FALSE(ground.untested());
    EXPECT_EQ(ground.MeasuredValue, QStringLiteral(">600mΩ  "));
    for (std::size_t i = 1; i < board.TestSlots.size(); ++i) {
        const TestSlot& slot = board.TestSlots.at(i);
        const bool item = groupKinds[i] != 0;
        EXPECT_EQ(slot.Kind, groupKinds[i]) << "slot " << i;
        EXPECT_EQ(slot.MeasuredSet, QString(TestSlot::kMeasuredSetWidth, ' ')) << "slot " << i;
        EXPECT_EQ(slot.MeasuredValue, QString(TestSlot::kMeasuredValueWidth, ' ')) << "slot " << i;
        // After beginTest each item slot is untested and not passed with blank readings, while a
        // slot without an item counts as passed and not untested.
        EXPECT_EQ(slot.Passed, !item) << "slot " << i;
        EXPECT_EQ(slot.untested(), item) << "slot " << i;
    }
}

TEST_F(ResultBoardSequence, AResultMakesItsSlotTestedEvenWhenTheTesterReportsItEmpty) {
    board.TestSlots.at(2).GroupKind = 3;
    board.beginTest();
    ASSERT_TRUE(board.TestSlots.at(2).untested());
    // Even a frame of kind 0 marks the slot tested and passed.
    show({2, 0, 0, 0, 0, 0});
    EXPECT_FALSE(board.TestSlots.at(2).untested());
    EXPECT_TRUE(board.TestSlots.at(2).Passed);
}

struct IgnoredCase {
    const char* name;
    FrameFields frame;
};

// Reuses ResultBoardSequence's board and show() for a parameterised test.
class ResultBoardIgnored : public ResultBoardSequence,
                           public testing::WithParamInterface<IgnoredCase> {};

TEST_P(ResultBoardIgnored, LeavesTextPiecesAndSlotsAsTheyWere) {
    // A valid line first, so the test can show the ignored frame changes none of it.
    show({3, 0, 4, 250, 10000, 0});
    const QString textBefore = board.ResultText;
    const LinePieces piecesBefore = board.ResultPieces;
    const auto slotsBefore = board.TestSlots;

    EXPECT_FALSE(show(GetParam().frame).has_value());

    EXPECT_EQ(board.ResultText, textBefore);
    EXPECT_EQ(board.ResultPieces, piecesBefore);
    EXPECT_EQ(board.TestSlots, slotsBefore);
}

// Kinds above 6 and slots from 6 up still decode but make no line.
INSTANTIATE_TEST_SUITE_P(Frames, ResultBoardIgnored,
                         testing::Values(IgnoredCase{"Kind7", {3, 0, 7, 1, 2, 0}},
                                         IgnoredCase{"Kind255", {0, 1, 255, 1, 2, 0}},
                                         IgnoredCase{"Slot6", {6, 0, 1, 25, 499, 0}},
                                         IgnoredCase{"Slot6EmptyKind", {6, 0, 0, 0, 0, 0}},
                                         IgnoredCase{"Slot255", {255, 0, 3, 1500, 1800, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- colours ----

struct ColourCase {
    int kind;
    std::uint32_t bgr;
    QColor rgb;
};

class ResultKindColour : public testing::TestWithParam<ColourCase> {};

// BgrColour::toColor swaps the outer bytes: 0xC0C0FF becomes red FF, green C0, blue C0.
TEST_P(ResultKindColour, MatchesTheWindowColour) {
    const auto colour = ResultFormat::kindColour(GetParam().kind);
    ASSERT_TRUE(colour.has_value());
    EXPECT_EQ(*colour, GetParam().bgr);
    EXPECT_EQ(BgrColour::toColor(*colour), GetParam().rgb);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ResultKindColour,
                         testing::Values(ColourCase{0, 0xEEEB98, QColor(0x98, 0xEB, 0xEE)},
                                         ColourCase{1, 0xC0C0FF, QColor(0xFF, 0xC0, 0xC0)},
                                         ColourCase{2, 0xC0E0FF, QColor(0xFF, 0xE0, 0xC0)},
                                         ColourCase{3, 0xC0FFFF, QColor(0xFF, 0xFF, 0xC0)},
                                         ColourCase{4, 0xC0FFC0, QColor(0xC0, 0xFF, 0xC0)},
                                         ColourCase{5, 0xFFFFC0, QColor(0xC0, 0xFF, 0xFF)},
                                         ColourCase{6, 0xFFC0C0, QColor(0xC0, 0xC0, 0xFF)}));

TEST(ResultKindColourOther, KindAboveSixKeepsTheLineColour) {
    // Kinds 7 and 255 get no colour, so a caller has nothing to replace its line colour with.
    EXPECT_FALSE(ResultFormat::kindColour(7).has_value());
    EXPECT_FALSE(ResultFormat::kindColour(255).has_value());
}

// ---- every reading against floating point done carefully ----

QString tenthsOracle(int reading) {
    // One-decimal text for readings kept in tenths.
    return QString::number(reading / 10.0, 'f', 1);
}

QString halfEvenTenthsOracle(int reading) {
    // std::nearbyint rounds in the current rounding mode, round half to even by default, so 50.5 →
    // 50 and 51.5 → 52.
    return QString::number(static_cast<int>(std::nearbyint(reading / 10.0)));
}

TEST(ResultReadingSweep, EveryRoundedReadingMatchesAHalfToEvenOracle) {
    // All 65536 readings; ASSERT stops at the first mismatch and streams the reading that caused
    // it.
    for (int r = 0; r <= 65535; ++r) {
        const QString ground = r >= 6001  ? QStringLiteral(">600")
                               : r >= 500 ? halfEvenTenthsOracle(r)
                                          : tenthsOracle(r);
        ASSERT_EQ(ResultFormat::readingText(ItemKind::Ground, r), ground + QStringLiteral("mΩ"))
            << r;
        const QString insulation = r >= 10001 ? QStringLiteral(">1000")
                                   : r >= 100 ? halfEvenTenthsOracle(r)
                                              : tenthsOracle(r);
        ASSERT_EQ(ResultFormat::readingText(ItemKind::Insulation, r),
                  insulation + QStringLiteral("MΩ"))
            << r;
        // Above 10000, leakage rounds in two steps: half to even at r / 10, then divided by 100;
        // e.g. 10015 → 1001.5 → 1002 → 10.02.
        const QString leakage = r >= 10001
                                    ? QString::number(std::nearbyint(r / 10.0) / 100.0, 'f', 2)
                                    : QString::number(r / 1000.0, 'f', 3);
        ASSERT_EQ(ResultFormat::readingText(ItemKind::Leakage, r), leakage + "mA") << r;
    }
}

} // namespace
