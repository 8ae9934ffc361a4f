/*
 * Checks a group against a fixed table of tester limits and reports the first limit broken.
 * firstFailure walks the slots from 1 upward, and slotFailure walks the table in order, skipping
 * rules for other kinds. The first rule a field fails becomes a Failure that names the slot and
 * field, with a message built from the slot number, the rule's text and its range. Kinds without
 * rules never fail.
 */
#include "params/ParameterValidator.h"

#include "params/ParameterNumber.h"

namespace {

// Range compares the field's value with inclusive bounds. Precision only counts the field's
// decimals.
enum class Check { Range, Precision };

// passes reads min and max only for Range rules, which is why the Precision rows carry zeros
// there.
struct Rule {
    ItemKind kind;
    ParameterField field;
    Check check;
    double min;
    double max;
    const char* message;
    const char* range;
};

// Each fragment goes after "第 n". For example, a slot-2 ground current of 40 gives "第 2 项 第一参数无效
// 有效范围为 3-30A".
constexpr const char* kFirstInvalid = " 项 第一参数无效 有效范围为 ";
constexpr const char* kSecondInvalid = " 项 第二参数无效 有效范围为 ";
constexpr const char* kThirdInvalid = " 项 第三参数无效 有效范围为 ";
constexpr const char* kTimeInvalid = " 项 时间参数无效 有效范围为 ";

using K = ItemKind;
using F = ParameterField;
using C = Check;

// The tester's limits, in the order they are checked. The ground resistance message has no
// blank before its range: that is how the operator has always seen it.
constexpr Rule kRules[] = {
    {K::Ground, F::First, C::Range, 3, 30, kFirstInvalid, "3-30A"},
    {K::Ground, F::Second, C::Range, 1, 600, " 项 第二参数无效 有效范围为", "1-600mΩ"},
    {K::Ground, F::Time, C::Range, 1, 300, kTimeInvalid, "1-300s"},
    {K::Insulation, F::First, C::Range, 200, 1000, kFirstInvalid, "200-1000V"},
    {K::Insulation, F::Second, C::Range, 1, 1000, kSecondInvalid, "1-1000MΩ"},
    {K::Insulation, F::Time, C::Range, 1, 300, kTimeInvalid, "1-300s"},
    {K::Withstand, F::First, C::Range, 300, 5000, kFirstInvalid, "300-5000V"},
    {K::Withstand, F::Second, C::Range, 0.2, 21, kSecondInvalid, "0.2-21.0mA"},
    {K::Withstand, F::Time, C::Range, 1, 300, kTimeInvalid, "1-300s"},
    {K::Leakage, F::First, C::Range, 80, 300, kFirstInvalid, "80-300V"},
    {K::Leakage, F::Second, C::Range, 0.04, 21, kSecondInvalid, "0.04-21.00mA"},
    {K::Leakage, F::Time, C::Range, 2, 300, kTimeInvalid, "2-300s"},
    {K::Power, F::First, C::Range, 80, 255, kFirstInvalid, "80-255V"},
    {K::Power, F::Second, C::Range, 0, 6100, kSecondInvalid, "0-6100W"},
    {K::Power, F::Third, C::Range, 0, 6100, kThirdInvalid, "0-6100W"},
    {K::Power, F::Time, C::Range, 1, 300, kTimeInvalid, "1-300s"},
    {K::Startup, F::First, C::Range, 80, 255, kFirstInvalid, "80-255V"},
    {K::Startup, F::Second, C::Range, 0, 21, kSecondInvalid, "0.0-21.0A"},
    {K::Startup, F::Second, C::Precision, 0, 0, " 项 第二参数无效 有效精度为 ", "0.1A"},
    {K::Startup, F::Third, C::Range, 0, 21, kThirdInvalid, "0.0-21.0A"},
    {K::Startup, F::Third, C::Precision, 0, 0, " 项 第三参数无效 有效精度为 ", "0.1A"},
    {K::Startup, F::Time, C::Range, 1, 300, kTimeInvalid, "1-300s"},
};

// The tester takes start-up currents in tenths of an ampere.
constexpr int kCurrentDecimals = 1;

// Time is handled after the switch so that every path returns a reference into the slot.
const QString& textOf(const ParameterGroup::Slot& slot, ParameterField field) {
    switch (field) {
    case ParameterField::First:
        return slot.first;
    case ParameterField::Second:
        return slot.second;
    case ParameterField::Third:
        return slot.third;
    case ParameterField::Time:
        break;
    }
    return slot.time;
}

// A Precision rule passes when ParameterNumber::decimals finds at most kCurrentDecimals. A Range
// rule passes at its bounds too: a ground current of 3 or 30 is accepted.
bool passes(const Rule& rule, const QString& text) {
    if (rule.check == Check::Precision) {
        return ParameterNumber::decimals(text) <= kCurrentDecimals;
    }
    const double value = ParameterNumber::value(text);
    return value >= rule.min && value <= rule.max;
}

} // namespace

std::optional<ParameterValidator::Failure>
ParameterValidator::firstFailure(const ParameterGroup& group) {
    // Slot numbers are 1-based, for the message and the Failure; the array index is number - 1.
    for (int number = 1; number <= kSlotCount; ++number) {
        if (auto failure = slotFailure(group.items.at(static_cast<size_t>(number - 1)), number)) {
            return failure;
        }
    }
    return std::nullopt;
}

std::optional<ParameterValidator::Failure>
ParameterValidator::slotFailure(const ParameterGroup::Slot& slot, int number) {
    for (const Rule& rule : kRules) {
        // Start-up second and third have a Range rule listed before their Precision rule, so a
        // value that is out of range and too precise is reported as out of range.
        if (rule.kind != slot.kind || passes(rule, textOf(slot, rule.field))) {
            continue;
        }
        return Failure{number, rule.field,
                       QStringLiteral("第 ") + QString::number(number) +
                           QString::fromUtf8(rule.message) + QString::fromUtf8(rule.range)};
    }
    return std::nullopt;
}
