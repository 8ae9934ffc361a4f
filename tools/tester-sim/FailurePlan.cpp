/*
 * Records which items the simulator lets fail, as one bitset of slots and one of kind codes,
 * filled from a comma-separated list and then asked about per item.
 */
#include "FailurePlan.h"

#include <QStringList>
#include <array>
#include <optional>
#include <stdexcept>

namespace {
std::optional<ItemKind> kindNamed(const QString& name) {
    // Indexed by kind code; index 0 is empty and the loop starts at 1, so code 0 can never be
    // chosen by name.
    static const std::array<const char*, kItemKindCodes> englishNames = {
        "", "ground", "insulation", "withstand", "leakage", "power", "startup"};
    for (int code = 1; code < kItemKindCodes; ++code) {
        const auto kind = static_cast<ItemKind>(code);
        // The English name matches in any case, the name from itemKindName only exactly.
        if (name.compare(QLatin1String(englishNames.at(static_cast<size_t>(code))),
                         Qt::CaseInsensitive) == 0 ||
            name == itemKindName(kind)) {
            return kind;
        }
    }
    return std::nullopt;
}
} // namespace

FailurePlan FailurePlan::parse(const QString& list) {
    FailurePlan plan;
    for (const QString& raw : list.split(u',', Qt::SkipEmptyParts)) {
        const QString entry = raw.trimmed();
        bool isNumber = false;
        const int slot = entry.toInt(&isNumber);
        // Example "2, Leakage": "2" sets slot index 1, the trimmed "Leakage" sets the leakage
        // kind; a number outside 1 to 6, such as "7", falls through to the name lookup and then
        // throws.
        if (isNumber && slot >= 1 && slot <= kSlotCount) {
            plan.failSlot(slot - 1);
        } else if (const auto kind = kindNamed(entry)) {
            plan.failKind(*kind);
        } else {
            throw std::invalid_argument("not a slot 1 to 6 or an item kind: " +
                                        entry.toStdString());
        }
    }
    return plan;
}

bool FailurePlan::fails(int slotIndex, ItemKind kind) const {
    const bool bySlot =
        slotIndex >= 0 && slotIndex < kSlotCount && slots_.test(static_cast<size_t>(slotIndex));
    // An item fails when its slot or its kind was listed; a slot index outside 0 to 5 is judged by
    // kind alone.
    return bySlot || kinds_.test(static_cast<size_t>(itemKindCode(kind)));
}
