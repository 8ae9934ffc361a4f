/*
 * Turns a test record into the browser's labels. The header texts are copied and the date takes
 * its shown form. The seal colour is chosen from the seal mark. Each slot with a known item kind
 * fills one row of eight labels.
 */
#include "query/RecordDisplay.h"

#include "records/SealCheck.h"
#include "records/TestRecord.h"

namespace {
// Ground bond and insulation have no third parameter.
bool hasThirdParameter(ItemKind kind) {
    return kind != ItemKind::Ground && kind != ItemKind::Insulation;
}
// The mark is compared with the names SealCheck gives its marks. Any other mark, an empty one
// included, shows grey.
std::uint32_t sealColourOf(const QString& mark) {
    if (mark == SealCheck::markName(SealCheck::Mark::Verified)) {
        // Values are 0xBBGGRR: green here, and red for the Modified mark.
        return 0x008000;
    }
    if (mark == SealCheck::markName(SealCheck::Mark::Modified)) {
        return 0x0000FF;
    }
    return RecordDisplay::kUnsealedColour;
}
} // namespace

RecordDisplay RecordDisplay::of(const TestRecord& record) {
    RecordDisplay display;
    display.productName = record.productName;
    display.productType = record.productType;
    display.productNo = record.productNo;
    display.testDate = TestRecord::shownDate(record.testDate);
    display.sealMark = record.sealMark;
    display.sealColour = sealColourOf(record.sealMark);
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const TestRecord::Item& item = record.items.at(static_cast<size_t>(slot));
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
        // Ground and insulation rows leave the third parameter blank, even when the record holds a
        // text there.
        row[Third] = hasThirdParameter(*kind) ? item.third : QString();
        row[Time] = item.time;
        row[Output] = item.output;
        row[Measured] = item.measured;
        row[Verdict] = TestRecord::verdictName(item.verdict());
    }
    return display;
}
