#include "query/RecordDisplay.h"

#include "query/StoredRecord.h"

namespace {
// Ground bond and insulation have no third parameter.
bool hasThirdParameter(ItemKind kind) {
    return kind != ItemKind::Ground && kind != ItemKind::Insulation;
}
} // namespace

QString RecordDisplay::verdictOf(const StoredRecord::Item& item) {
    if (!item.tested()) {
        return QStringLiteral("未测");
    }
    return item.passed ? QStringLiteral("合格") : QStringLiteral("不合格");
}

RecordDisplay RecordDisplay::of(const StoredRecord& record) {
    RecordDisplay display;
    display.productName = record.productName;
    display.productType = record.productType;
    display.productNo = record.productNo;
    display.testDate = shownDate(record.testDate);
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const StoredRecord::Item& item = record.items.at(static_cast<size_t>(slot));
        const std::optional<ItemKind> kind = itemKindFromCode(item.kind);
        // A kind outside 1 to 6 is shown as an empty slot rather than beside another record's
        // texts.
        if (!kind || *kind == ItemKind::None) {
            continue;
        }
        auto& row = display.rows.at(static_cast<size_t>(slot));
        row[Name] = itemKindName(*kind);
        row[First] = item.first;
        row[Second] = item.second;
        row[Third] = hasThirdParameter(*kind) ? item.third : QString();
        row[Time] = item.time;
        row[Output] = item.output;
        row[Measured] = item.measured;
        row[Verdict] = verdictOf(item);
    }
    return display;
}

QString RecordDisplay::shownDate(const QString& stored) {
    if (stored.isEmpty()) {
        return {};
    }
    return stored.mid(0, 4) + QLatin1Char('-') + stored.mid(4, 2) + QLatin1Char('-') +
           stored.mid(6, 2);
}
