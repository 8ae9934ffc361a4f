/*
 * Converts between a group and the positional field list it is stored as, in both directions. read
 * checks the field count, then reads the number, frequency and continue flag, and hands each slot
 * to readSlot. Unreadable values become defaults plus a message in problems, and reading goes on.
 * write rebuilds the same layout. Empty slots, and the third field of kinds without one, are
 * written as blank texts.
 */
#include "params/ParameterRow.h"

#include "params/KindLayout.h"
#include "settings/ParaSet.h"

#include <QMetaType>

namespace {

constexpr int kFiftyHertz = 50;
constexpr int kSixtyHertz = 60;
const QString kBlank = QStringLiteral(" ");

// A real bool is taken as it is. Anything else must convert to an int, and any non-zero number
// counts as true (for example "2" reads as true). Text that is not numeric gives nullopt, so the
// caller can report it.
std::optional<bool> flagOf(const QVariant& value) {
    if (value.typeId() == QMetaType::Bool) {
        return value.toBool();
    }
    bool ok = false;
    const int number = value.toInt(&ok);
    if (!ok) {
        return std::nullopt;
    }
    return number != 0;
}

} // namespace

ParameterRow::Reading ParameterRow::read(const QVariantList& fields) {
    Reading reading;
    // A short row yields the default group with this single message; none of its fields are read.
    if (fields.size() < ParaSet::FieldCount) {
        reading.problems << QStringLiteral("只有 %1 个字段，应有 %2 个")
                                .arg(fields.size())
                                .arg(ParaSet::FieldCount);
        return reading;
    }
    ParameterGroup& group = reading.group;
    // The group number is not checked, so an unreadable value becomes 0 and adds no message.
    group.number = fields.at(0).toInt();
    bool ok = false;
    const double frequency = fields.at(1).toDouble(&ok);
    if (!ok) {
        reading.problems << QStringLiteral("频率“%1”不是数值").arg(fields.at(1).toString());
    }
    // Only exactly 50 means fifty hertz; 55, 60 or an unreadable value all read as sixty.
    group.fiftyHertz = ok && frequency == kFiftyHertz;
    const std::optional<bool> continues = flagOf(fields.at(2));
    if (!continues) {
        reading.problems
            << QStringLiteral("遇不合格项“%1”不是是/否值").arg(fields.at(2).toString());
    }
    group.continues = continues.value_or(false);
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        group.items.at(static_cast<size_t>(slot - 1)) = readSlot(fields, slot, reading.problems);
    }
    return reading;
}

ParameterGroup::Slot ParameterRow::readSlot(const QVariantList& fields, int slot,
                                            QStringList& problems) {
    // Each slot takes five fields: kind, first, second, third, time. Slot 1 starts at 3 and uses
    // fields 3 to 7; slot 6 starts at 28 and ends at 32.
    const int c = 5 * slot - 2;
    bool ok = false;
    const int code = fields.at(c).toInt(&ok);
    const auto kind = itemKindFromCode(code);
    // An unparsable code and a code with no kind both give a default Slot.
    if (!ok || !kind) {
        problems
            << QStringLiteral("第 %1 项的项目代码“%2”无效").arg(slot).arg(fields.at(c).toString());
        return {};
    }
    ParameterGroup::Slot result;
    result.kind = *kind;
    // An empty kind keeps the default texts and ignores the slot's other stored fields.
    if (result.kind == ItemKind::None) {
        return result;
    }
    result.first = fields.at(c + 1).toString();
    result.second = fields.at(c + 2).toString();
    result.time = fields.at(c + 4).toString();
    const KindLayout layout = KindLayout::of(result.kind);
    const QString third = fields.at(c + 3).toString();
    // A text third is taken as it is. A mode third must be one of the kind's modes, or it falls
    // back to the first mode. A kind with neither keeps the default third.
    if (layout.thirdKind == KindLayout::Third::Text) {
        result.third = third;
    } else if (!layout.modes.isEmpty()) {
        if (!layout.modes.contains(third)) {
            problems << QStringLiteral("第 %1 项的方式“%2”无效").arg(slot).arg(third);
        }
        result.third = layout.modes.contains(third) ? third : layout.modes.first();
    }
    return result;
}

QVariantList ParameterRow::write(const ParameterGroup& group) {
    QVariantList fields{group.number, group.fiftyHertz ? kFiftyHertz : kSixtyHertz,
                        group.continues};
    for (const ParameterGroup::Slot& slot : group.items) {
        fields << itemKindCode(slot.kind);
        if (slot.kind == ItemKind::None) {
            // An empty slot still fills its five places: its code, three blank texts and an empty
            // time.
            fields << kBlank << kBlank << kBlank << QString();
            continue;
        }
        // Kinds without a third field store a blank rather than whatever slot.third holds.
        const bool hasThird = KindLayout::of(slot.kind).thirdKind != KindLayout::Third::None;
        fields << slot.first << slot.second << (hasThird ? slot.third : kBlank) << slot.time;
    }
    return fields;
}
