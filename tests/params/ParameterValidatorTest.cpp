/*
 * Tests the per-kind range and precision rules of ParameterValidator::firstFailure. Each case
 * places one kind's default slot into slot 1 of an otherwise empty group, changes a single field,
 * and checks the reported message, field and slot, or that nothing is reported. Further tests fix
 * the order of reporting: an earlier slot before a later one, and the second field before the time
 * within a slot. They also check that empty groups, the defaults and free mode texts all pass.
 */
#include "params/ParameterValidator.h"
#include "GroupOf.h"

#include <gtest/gtest.h>

using K = ItemKind;
using F = ParameterField;

namespace {

// A slot of a kind with its defaults and one field changed.
ParameterGroup::Slot defaultSlot(K kind) {
    // The default group holds each kind in the slot matching its code, so the code minus one
    // indexes it; e.g. Leakage, code 4, is items[3].
    return defaultGroup().items.at(static_cast<size_t>(itemKindCode(kind) - 1));
}

// Only slot 1 is filled, so any failure must name slot 1 and no other slot's defaults can add a
// failure of their own.
ParameterGroup withField(K kind, F field, const char* text) {
    ParameterGroup::Slot slot = defaultSlot(kind);
    const QString value = QString::fromUtf8(text);
    switch (field) {
    case F::First:
        slot.first = value;
        break;
    case F::Second:
        slot.second = value;
        break;
    case F::Third:
        slot.third = value;
        break;
    case F::Time:
        slot.time = value;
        break;
    }
    ParameterGroup group;
    group.items[0] = slot;
    return group;
}

struct Case {
    K kind;
    F field;
    const char* text;
    const char* message; // nullptr: accepted
};

} // namespace

TEST(ParameterValidator, EachRuleWithItsBoundsAndMessage) {
    // Bounds are inclusive: Ground's first passes at 3 and 30 and fails at 2.9 and 31. An empty
    // text fails where a value is required, as in Ground's first, yet passes Power's second.
    // Messages are compared verbatim, so their differing spaces before the ranges are part of each
    // expectation. Startup currents have both a range message and a precision message, and
    // precision failures carry their own text.
    const Case cases[] = {
        {K::Ground, F::First, "31", "第 1 项 第一参数无效 有效范围为 3-30A"},
        {K::Ground, F::First, "30", nullptr},
        {K::Ground, F::First, "3", nullptr},
        {K::Ground, F::First, "2.9", "第 1 项 第一参数无效 有效范围为 3-30A"},
        {K::Ground, F::First, "", "第 1 项 第一参数无效 有效范围为 3-30A"},
        {K::Ground, F::Second, "0.5", "第 1 项 第二参数无效 有效范围为1-600mΩ"},
        {K::Ground, F::Second, "600", nullptr},
        {K::Ground, F::Second, "601", "第 1 项 第二参数无效 有效范围为1-600mΩ"},
        {K::Ground, F::Time, "0", "第 1 项 时间参数无效 有效范围为 1-300s"},
        {K::Ground, F::Time, "300", nullptr},
        {K::Insulation, F::First, "199", "第 1 项 第一参数无效 有效范围为 200-1000V"},
        {K::Insulation, F::Second, "1001", "第 1 项 第二参数无效 有效范围为 1-1000MΩ"},
        {K::Insulation, F::Time, "301", "第 1 项 时间参数无效 有效范围为 1-300s"},
        {K::Withstand, F::First, "5001", "第 1 项 第一参数无效 有效范围为 300-5000V"},
        {K::Withstand, F::Second, "0.19", "第 1 项 第二参数无效 有效范围为 0.2-21.0mA"},
        {K::Withstand, F::Second, "0.2", nullptr},
        {K::Withstand, F::Second, "21.01", "第 1 项 第二参数无效 有效范围为 0.2-21.0mA"},
        {K::Withstand, F::Time, "1", nullptr},
        {K::Leakage, F::First, "79", "第 1 项 第一参数无效 有效范围为 80-300V"},
        {K::Leakage, F::Second, "0.04", nullptr},
        {K::Leakage, F::Second, "0.03", "第 1 项 第二参数无效 有效范围为 0.04-21.00mA"},
        {K::Leakage, F::Time, "1", "第 1 项 时间参数无效 有效范围为 2-300s"},
        {K::Leakage, F::Time, "2", nullptr},
        {K::Power, F::First, "256", "第 1 项 第一参数无效 有效范围为 80-255V"},
        {K::Power, F::First, "255", nullptr},
        {K::Power, F::Second, "6101", "第 1 项 第二参数无效 有效范围为 0-6100W"},
        {K::Power, F::Second, "", nullptr},
        {K::Power, F::Third, "6101", "第 1 项 第三参数无效 有效范围为 0-6100W"},
        {K::Power, F::Time, "0", "第 1 项 时间参数无效 有效范围为 1-300s"},
        {K::Startup, F::First, "79", "第 1 项 第一参数无效 有效范围为 80-255V"},
        {K::Startup, F::Second, "21.1", "第 1 项 第二参数无效 有效范围为 0.0-21.0A"},
        {K::Startup, F::Second, "10.00", nullptr},
        {K::Startup, F::Second, "10.55", "第 1 项 第二参数无效 有效精度为 0.1A"},
        {K::Startup, F::Second, "1.05", "第 1 项 第二参数无效 有效精度为 0.1A"},
        {K::Startup, F::Second, ".25", "第 1 项 第二参数无效 有效精度为 0.1A"},
        {K::Startup, F::Second, "0.05", "第 1 项 第二参数无效 有效精度为 0.1A"},
        // Tenths are counted in digits that carry a value, not in the text's length.
        {K::Startup, F::Second, "0.10", nullptr},
        {K::Startup, F::Second, "20.50", nullptr},
        {K::Startup, F::Second, "01.5", nullptr},
        {K::Startup, F::Second, "9.9", nullptr},
        {K::Startup, F::Second, "9.5", nullptr},
        {K::Startup, F::Second, "20.5", nullptr},
        {K::Startup, F::Third, "21.5", "第 1 项 第三参数无效 有效范围为 0.0-21.0A"},
        {K::Startup, F::Third, "1.25", "第 1 项 第三参数无效 有效精度为 0.1A"},
        {K::Startup, F::Third, "1.50", nullptr},
        {K::Startup, F::Third, "20.5", nullptr},
        {K::Startup, F::Time, "301", "第 1 项 时间参数无效 有效范围为 1-300s"},
    };
    for (const Case& c : cases) {
        const auto failure = ParameterValidator::firstFailure(withField(c.kind, c.field, c.text));
        // Each case names itself by kind and text, so a failing expectation says which case it
        // was.
        const std::string name = itemKindName(c.kind).toStdString() + " " + c.text;
        if (c.message == nullptr) {
            // The streamed text after EXPECT_FALSE is only evaluated when the expectation fails,
            // that is when failure holds a value, so the dereference never meets an empty
            // optional.
            EXPECT_FALSE(failure.has_value()) << name << ": " << failure->message.toStdString();
            continue;
        }
        // ASSERT_TRUE returns from the whole test on a miss, skipping the remaining cases, so the
        // dereferences below always have a value.
        ASSERT_TRUE(failure.has_value()) << name;
        EXPECT_EQ(failure->message, QString::fromUtf8(c.message)) << name;
        EXPECT_EQ(failure->field, c.field) << name;
        // Slots in failures count from 1, so items[0] is reported as slot 1.
        EXPECT_EQ(failure->slot, 1) << name;
    }
}

TEST(ParameterValidator, EmptyGroupsAndDefaultsPass) {
    // A default-constructed group has every slot empty and raises nothing, and the default group
    // satisfies every rule.
    EXPECT_FALSE(ParameterValidator::firstFailure(ParameterGroup{}).has_value());
    EXPECT_FALSE(ParameterValidator::firstFailure(defaultGroup()).has_value());
}

TEST(ParameterValidator, SlotsInOrderAndFieldsInOrderWithinASlot) {
    ParameterGroup group = defaultGroup();
    // Three faults are planted: slot 3's first "1" is below 300, and slot 2's time "0" and second
    // "0" are below their lower bounds. The report names slot 2 before slot 3 and, within slot 2,
    // the second field before the time, though the time was set first.
    group.items[2].first = QStringLiteral("1");  // slot 3 first
    group.items[1].time = QStringLiteral("0");   // slot 2 time
    group.items[1].second = QStringLiteral("0"); // slot 2 second
    auto failure = ParameterValidator::firstFailure(group);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->slot, 2);
    EXPECT_EQ(failure->field, F::Second);
    EXPECT_EQ(failure->message, QStringLiteral("第 2 项 第二参数无效 有效范围为 1-1000MΩ"));

    // Restoring slot 2 to its defaults leaves only the slot 3 fault to report.
    group.items[1] = defaultSlot(K::Insulation);
    failure = ParameterValidator::firstFailure(group);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->slot, 3);
    EXPECT_EQ(failure->message, QStringLiteral("第 3 项 第一参数无效 有效范围为 300-5000V"));
}

TEST(ParameterValidator, ModeListsAreNotChecked) {
    ParameterGroup group;
    group.items[0] = defaultSlot(K::Leakage);
    // A leakage slot's third field holds a mode, and any text there passes firstFailure; bad modes
    // are reported when a row is read instead.
    group.items[0].third = QStringLiteral("任意");
    EXPECT_FALSE(ParameterValidator::firstFailure(group).has_value());
}
