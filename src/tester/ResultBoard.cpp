/*
 * Keeps the current test's result state. DecodeResult stores a frame's values in CurrentResult.
 * BuildResultText turns them into that slot's line and records the measured texts, verdict and
 * tested flag in TestSlots. beginTest resets every slot before a test. hasLine makes the same slot
 * and kind checks that BuildResultText makes, so a caller can reject a frame before it touches the
 * board.
 */
#include "tester/ResultBoard.h"

#include "common/FixedWidthText.h"
#include "tester/ResultFormat.h"

namespace {

const QString kNoMeasurement = QStringLiteral("*");

bool showsSpaceBeforeTime(ItemKind kind) {
    return kind != ItemKind::Ground && kind != ItemKind::Insulation;
}

} // namespace

bool ResultBoard::hasLine(const QByteArray& frame) {
    const auto decoded = ItemResult::decode(frame);
    return decoded && decoded->Slot >= 0 && decoded->Slot < kSlotCount &&
           itemKindFromCode(decoded->Kind).has_value();
}

bool ResultBoard::DecodeResult(const QByteArray& lastFrame) {
    const auto decoded = ItemResult::decode(lastFrame);
    if (!decoded) {
        return false;
    }
    // CurrentResult is replaced whole, while TestSlots and the line text stay as they were until
    // BuildResultText runs.
    CurrentResult = *decoded;
    return true;
}

std::optional<ResultLine> ResultBoard::BuildResultText() {
    if (CurrentResult.Slot < 0 || CurrentResult.Slot >= kSlotCount) {
        return std::nullopt;
    }
    const auto kind = itemKindFromCode(CurrentResult.Kind);
    if (!kind) {
        return std::nullopt;
    }
    return *kind == ItemKind::None ? buildEmptySlot() : buildItem(*kind);
}

void ResultBoard::beginTest() {
    for (TestSlot& slot : TestSlots) {
        slot.Kind = slot.GroupKind;
        slot.MeasuredSet = FixedWidthText::fit(QString(), TestSlot::kMeasuredSetWidth);
        slot.MeasuredValue = FixedWidthText::fit(QString(), TestSlot::kMeasuredValueWidth);
        // A slot whose group kind is the None code passes from the start; every other slot stays
        // failed until a result marks it passed.
        slot.Passed = slot.GroupKind == itemKindCode(ItemKind::None);
        slot.Tested = false;
    }
}

ResultLine ResultBoard::buildEmptySlot() {
    // An empty slot's line is empty text in the result area's colour, and its measured texts
    // become "*".
    ResultText.clear();
    TestSlot& slot = TestSlots.at(static_cast<std::size_t>(CurrentResult.Slot));
    slot.Kind = itemKindCode(ItemKind::None);
    slot.MeasuredSet = FixedWidthText::fit(kNoMeasurement, TestSlot::kMeasuredSetWidth);
    slot.MeasuredValue = FixedWidthText::fit(kNoMeasurement, TestSlot::kMeasuredValueWidth);
    slot.Passed = true;
    slot.Tested = true;
    return {CurrentResult.Slot, ResultText, ResultFormat::kResultAreaColour};
}

ResultLine ResultBoard::buildItem(ItemKind kind) {
    setPieces(kind);
    // A result with time left and no failure is a running item: its verdict is not known yet,
    // so the mark piece keeps what it held and the line goes without it.
    const bool running = CurrentResult.Seconds >= 1 && CurrentResult.Passed;
    if (!running) {
        ResultPieces.Mark = FixedWidthText::fit(ResultFormat::passMark(CurrentResult.Passed),
                                                LinePieces::kMarkWidth);
    }
    ResultText = ResultPieces.Name + ResultPieces.Set + ResultPieces.Reading +
                 (showsSpaceBeforeTime(kind) ? QStringLiteral(" ") : QString()) +
                 ResultPieces.Time + (running ? QString() : ResultPieces.Mark);

    TestSlot& slot = TestSlots.at(static_cast<std::size_t>(CurrentResult.Slot));
    slot.Kind = CurrentResult.Kind;
    slot.MeasuredSet = ResultPieces.Set;
    // The reading is fitted again, from the line piece's width to TestSlot's measured-value width.
    slot.MeasuredValue = FixedWidthText::fit(ResultPieces.Reading, TestSlot::kMeasuredValueWidth);
    slot.Passed = CurrentResult.Passed;
    slot.Tested = true;
    // The colour is dereferenced without a check; it relies on the kind code having passed
    // itemKindFromCode in BuildResultText.
    return {CurrentResult.Slot, ResultText, *ResultFormat::kindColour(CurrentResult.Kind)};
}

void ResultBoard::setPieces(ItemKind kind) {
    ResultPieces.Name = FixedWidthText::fit(ResultFormat::nameText(kind), LinePieces::kNameWidth);
    ResultPieces.Set = FixedWidthText::fit(ResultFormat::setText(kind, CurrentResult.SetValue),
                                           LinePieces::kSetWidth);
    ResultPieces.Reading = FixedWidthText::fit(
        ResultFormat::readingText(kind, CurrentResult.Reading), LinePieces::kReadingWidth);
    ResultPieces.Time =
        FixedWidthText::fit(ResultFormat::timeText(CurrentResult.Seconds), LinePieces::kTimeWidth);
}
