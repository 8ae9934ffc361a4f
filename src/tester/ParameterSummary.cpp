/*
 * Turns one parameter row into the summary heading, six slot lines and the parameter texts a
 * TestSlot carries. The constructor reads each slot once through slotOf, which takes that slot's
 * five fields by position and drops a slot whose kind code is unreadable or unknown. summaryOf
 * appends each kind's units, fits the parameters to TestSlot's widths and joins them into the
 * displayed line. line() and fillTestSlots() only read these stored results, so a dropped slot
 * leaves the caller's line and TestSlot as they were.
 */
#include "tester/ParameterSummary.h"

#include "common/FixedWidthText.h"

#include <cmath>

namespace {

constexpr int kSummaryThirdWidth = 7;

QString fit(const QString& text, int width) {
    return FixedWidthText::fit(text, width);
}

// Numbers in the heading are plain decimals, without decimals when whole.
QString plainNumber(const QVariant& value) {
    // A value of 50.0 gives "50" and 0.5 gives "0.5". The 1e15 bound keeps the qint64 cast in
    // range, and a value that is not a number is shown as its own text.
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok) {
        return value.toString();
    }
    if (number == std::floor(number) && std::abs(number) < 1e15) {
        return QString::number(static_cast<qint64>(number));
    }
    return QString::number(number, 'g', 15);
}

// The item name as the summary writes it: one space before, three after.
QString namePiece(ItemKind kind) {
    return QStringLiteral(" ") + itemKindName(kind) + QStringLiteral("   ");
}

} // namespace

ParameterSummary::Units ParameterSummary::units(ItemKind kind) {
    switch (kind) {
    case ItemKind::None:
        return {};
    case ItemKind::Ground:
        return {QStringLiteral("A"), QStringLiteral("mΩ"), QString()};
    case ItemKind::Insulation:
        return {QStringLiteral("V"), QStringLiteral("MΩ"), QString()};
    case ItemKind::Withstand:
    case ItemKind::Leakage:
        return {QStringLiteral("V"), QStringLiteral("mA"), QString()};
    case ItemKind::Power:
        return {QStringLiteral("V"), QStringLiteral("W"), QStringLiteral("W")};
    case ItemKind::Startup:
        return {QStringLiteral("V"), QStringLiteral("A"), QStringLiteral("A")};
    }
    return {};
}

ParameterSummary::ParameterSummary(const QVariantList& row) : heading_(headingOf(row)) {
    // Slots count from 1, as the field positions in slotOf use them, while slots_ is indexed from
    // 0.
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        slots_.at(static_cast<size_t>(slot - 1)) = slotOf(row, slot);
    }
}

std::optional<QString> ParameterSummary::line(int slot) const {
    // slot must be 1 to kSlotCount; std::array::at throws std::out_of_range for any other value.
    const auto& summary = slots_.at(static_cast<size_t>(slot - 1));
    if (!summary) {
        return std::nullopt;
    }
    return summary->line;
}

void ParameterSummary::fillTestSlots(std::array<TestSlot, kSlotCount>& testSlots) const {
    for (size_t i = 0; i < testSlots.size(); ++i) {
        if (const auto& summary = slots_.at(i)) {
            testSlots.at(i).GroupKind = itemKindCode(summary->kind);
            testSlots.at(i).ParamFirst = summary->first;
            testSlots.at(i).ParamSecond = summary->second;
            testSlots.at(i).ParamThird = summary->third;
            testSlots.at(i).ParamTime = summary->time;
        }
    }
}

QString ParameterSummary::headingOf(const QVariantList& row) {
    return QStringLiteral("第") + plainNumber(row.value(0)) + QStringLiteral("组  频率") +
           plainNumber(row.value(1)) + QStringLiteral("Hz  遇不合格项") +
           (row.value(2).toBool() ? QStringLiteral("继续") : QStringLiteral("停止"));
}

std::optional<ParameterSummary::SlotSummary> ParameterSummary::slotOf(const QVariantList& row,
                                                                      int slot) {
    // Each slot takes five fields from column 5*slot-2: slot 1 uses columns 3 to 7 (kind, three
    // parameters, time) and slot 6 uses columns 28 to 32, leaving columns 0 to 2 to the heading.
    const int c = 5 * slot - 2;
    bool ok = false;
    const int code = row.value(c).toInt(&ok);
    const auto kind = itemKindFromCode(code);
    // A failed toInt returns 0, so without the ok check a non-numeric field would be read as code
    // 0.
    if (!ok || !kind) {
        return std::nullopt;
    }
    return summaryOf(*kind, row.value(c + 1).toString(), row.value(c + 2).toString(),
                     row.value(c + 3).toString(), row.value(c + 4).toString());
}

ParameterSummary::SlotSummary ParameterSummary::summaryOf(ItemKind kind, const QString& p1,
                                                          const QString& p2, const QString& p3,
                                                          const QString& time) {
    SlotSummary s;
    s.kind = kind;
    // An empty slot keeps blank texts of every width, and its line has no name piece, only spaces.
    if (kind == ItemKind::None) {
        s.first = fit(QString(), TestSlot::kParamFirstWidth);
        s.second = fit(QString(), TestSlot::kParamSecondWidth);
        s.third = fit(QString(), TestSlot::kParamThirdWidth);
        s.time = fit(QString(), TestSlot::kParamTimeWidth);
        s.line = s.first + s.second + s.third + s.time;
        return s;
    }
    const Units unit = units(kind);
    s.first = fit(p1 + unit.first, TestSlot::kParamFirstWidth);
    s.second = fit(p2 + unit.second, TestSlot::kParamSecondWidth);
    s.time = fit(time + QStringLiteral("s"), TestSlot::kParamTimeWidth);
    const QString start = namePiece(kind) + s.first + s.second;
    switch (kind) {
    case ItemKind::Ground:
    case ItemKind::Insulation:
        s.third = fit(QString(), TestSlot::kParamThirdWidth);
        // Ground and insulation have no third parameter; the line still leaves seven blank columns
        // so that the time keeps its place.
        s.line = start + fit(QString(), kSummaryThirdWidth) + s.time;
        break;
    case ItemKind::Withstand:
    case ItemKind::Leakage:
        // The mode is a word without a unit; the line shows it as it is.
        s.third = fit(p3, TestSlot::kParamThirdWidth);
        // p3 goes in without fitting, so the place of the time moves with the length of the mode
        // word.
        s.line = start + QStringLiteral(" ") + p3 + QStringLiteral("   ") + s.time;
        break;
    default:
        s.third = fit(p3 + unit.third, TestSlot::kParamThirdWidth);
        // For power and startup, p3 "100" with unit "W" becomes "100W", fitted to seven columns.
        s.line = start + QStringLiteral(" ") + fit(p3 + unit.third, kSummaryThirdWidth) + s.time;
        break;
    }
    return s;
}
