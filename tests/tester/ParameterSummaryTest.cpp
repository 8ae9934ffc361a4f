/*
 * Checks ParameterSummary, which takes one settings row as a QVariantList and turns it into a
 * heading, one fixed-width text line per slot, and padded parameter texts written into an array of
 * TestSlot. The row holds the group, the frequency and a continue-on-failure flag, then five
 * values per slot: kind, first, second and third parameter, and time. rowOf builds such rows, and
 * oneSlot fills only the first slot while leaving the rest empty.
 */
#include "tester/ParameterSummary.h"

#include <gtest/gtest.h>

namespace {

struct RowSlot {
    QVariant kind;
    const char* first;
    const char* second;
    const char* third;
    const char* time;
};

// An unused slot: kind 0, single-space parameter texts and an empty time; it must come out as
// spaces only.
const RowSlot kEmpty{0, " ", " ", " ", ""};

QVariantList rowOf(const QVariant& group, const QVariant& frequency, bool continues,
                   const std::array<RowSlot, kSlotCount>& testSlots) {
    // Group, frequency and continue flag come first, in that order; each slot then appends its
    // five values.
    QVariantList row{group, frequency, continues};
    for (const RowSlot& s : testSlots) {
        row << s.kind << QString::fromUtf8(s.first) << QString::fromUtf8(s.second)
            << QString::fromUtf8(s.third) << QString::fromUtf8(s.time);
    }
    return row;
}

QVariantList oneSlot(const RowSlot& slot) {
    // line(1) reads this first slot, since line numbering starts at 1.
    return rowOf(1, 50, true, {slot, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty});
}

QString spaces(int n) {
    return QString(n, QLatin1Char(' '));
}

struct SlotCase {
    const char* name;
    RowSlot slot;
    QString line;
    QString first;
    QString second;
    QString third;
    QString time;
};

} // namespace

TEST(ParameterSummary, SlotLinesAndTestSlotTextsByKind) {
    // The unit follows the kind: the first value gets A for ground and V otherwise; the second
    // gets mΩ, MΩ, mA, mA, W or A; power's third gets W and startup's A, while withstand and
    // leakage keep a text third. The texts pad to 7, 8, 8 and 4 characters, e.g. "25" becomes
    // "25A" and four spaces. A seven-character first value fills its field, so it loses its unit
    // and runs straight into the second; time 300 becomes "300s" with no padding.
    const SlotCase cases[] = {
        {"ground",
         {1, "25", "500", " ", "2"},
         QStringLiteral(" 接地   25A    500mΩ   ") + spaces(7) + QStringLiteral("2s  "),
         QStringLiteral("25A    "),
         QStringLiteral("500mΩ   "),
         spaces(8),
         QStringLiteral("2s  ")},
        {"insulation",
         {2, "1000", "1", " ", "2"},
         QStringLiteral(" 绝缘   1000V  1MΩ     ") + spaces(7) + QStringLiteral("2s  "),
         QStringLiteral("1000V  "),
         QStringLiteral("1MΩ     "),
         spaces(8),
         QStringLiteral("2s  ")},
        {"withstand",
         {3, "1500", "20.50", "冷态", "2"},
         QStringLiteral(" 耐压   1500V  20.50mA  冷态   2s  "),
         QStringLiteral("1500V  "),
         QStringLiteral("20.50mA "),
         QStringLiteral("冷态      "),
         QStringLiteral("2s  ")},
        {"leakage",
         {4, "220", "0.04", "静态", "3"},
         QStringLiteral(" 泄漏   220V   0.04mA   静态   3s  "),
         QStringLiteral("220V   "),
         QStringLiteral("0.04mA  "),
         QStringLiteral("静态      "),
         QStringLiteral("3s  ")},
        {"power",
         {5, "220", "1000", "6000", "4"},
         QStringLiteral(" 功率   220V   1000W    6000W  4s  "),
         QStringLiteral("220V   "),
         QStringLiteral("1000W   "),
         QStringLiteral("6000W   "),
         QStringLiteral("4s  ")},
        {"startup",
         {6, "220", "1.0", "20.0", "4"},
         QStringLiteral(" 启动   220V   1.0A     20.0A  4s  "),
         QStringLiteral("220V   "),
         QStringLiteral("1.0A    "),
         QStringLiteral("20.0A   "),
         QStringLiteral("4s  ")},
        {"long first loses its unit",
         {1, "1234567", "500", " ", "300"},
         QStringLiteral(" 接地   1234567500mΩ   ") + spaces(7) + QStringLiteral("300s"),
         QStringLiteral("1234567"),
         QStringLiteral("500mΩ   "),
         spaces(8),
         QStringLiteral("300s")},
        {"empty", kEmpty, spaces(27), spaces(7), spaces(8), spaces(8), spaces(4)},
    };
    for (const SlotCase& c : cases) {
        const ParameterSummary summary(oneSlot(c.slot));
        EXPECT_EQ(summary.line(1), c.line) << c.name;
        std::array<TestSlot, kSlotCount> testSlots{};
        // Stale values show that fillTestSlots overwrites the slot, GroupKind included.
        testSlots[0].ParamFirst = QStringLiteral("old");
        testSlots[0].GroupKind = 9;
        summary.fillTestSlots(testSlots);
        EXPECT_EQ(testSlots[0].ParamFirst, c.first) << c.name;
        EXPECT_EQ(testSlots[0].ParamSecond, c.second) << c.name;
        EXPECT_EQ(testSlots[0].ParamThird, c.third) << c.name;
        EXPECT_EQ(testSlots[0].ParamTime, c.time) << c.name;
        // GroupKind takes the row's kind for the slot.
        EXPECT_EQ(testSlots[0].GroupKind, c.slot.kind.toInt()) << c.name;
    }
}

TEST(ParameterSummary, HeadingNamesGroupFrequencyAndWhatAFailureDoes) {
    EXPECT_EQ(ParameterSummary(rowOf(1, 50, true, {kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty}))
                  .heading(),
              QStringLiteral("第1组  频率50Hz  遇不合格项继续"));
    EXPECT_EQ(
        ParameterSummary(rowOf(99, 60.0, false, {kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty}))
            .heading(),
        QStringLiteral("第99组  频率60Hz  遇不合格项停止"));
}

TEST(ParameterSummary, UnknownKindsKeepTheirLineAndTestSlot) {
    // Kind 7, a negative kind and a value that is not a number are all unknown.
    const RowSlot unknown[] = {{7, "1", "1", " ", "1"},
                               {-1, "1", "1", " ", "1"},
                               {QStringLiteral("x"), "1", "1", " ", "1"}};
    for (const RowSlot& slot : unknown) {
        const ParameterSummary summary(oneSlot(slot));
        EXPECT_FALSE(summary.line(1).has_value());
        std::array<TestSlot, kSlotCount> testSlots{};
        testSlots[0].ParamFirst = QStringLiteral("kept   ");
        testSlots[0].GroupKind = 2;
        summary.fillTestSlots(testSlots);
        // A slot of unknown kind keeps its texts and GroupKind, while the empty slot after it is
        // still overwritten with spaces.
        EXPECT_EQ(testSlots[0].ParamFirst, QStringLiteral("kept   "));
        EXPECT_EQ(testSlots[0].GroupKind, 2);
        EXPECT_EQ(testSlots[1].ParamFirst, spaces(7));
    }
}

TEST(ParameterSummary, ARowTooShortLeavesTheMissingSlotsAsTheyWere) {
    // Only the first slot's five values are present: line(1) still works and line(2) has no value.
    const ParameterSummary summary(QVariantList{1, 50, true, 1, "25", "500", " ", "2"});
    EXPECT_EQ(summary.line(1)->left(8), QStringLiteral(" 接地   25"));
    EXPECT_FALSE(summary.line(2).has_value());
}
