/*
 * Maps a TestRecord onto the workbook's fixed column layout. Eight product and verdict cells come
 * first, then four cells per slot: kind name, output, measured value and mark.
 */
#include "records/WorkbookRow.h"

#include "common/ItemKind.h"
#include "records/TestRecord.h"

namespace {

// The workbook marks an item's verdict with a sign; one the tester never reached has none.
QString markOf(const TestRecord::Item& item) {
    switch (item.verdict()) {
    case TestRecord::Verdict::Passed:
        return QStringLiteral("√");
    case TestRecord::Verdict::Failed:
        return QStringLiteral("×");
    case TestRecord::Verdict::NotTested:
        break;
    }
    // An untested item shows the verdict's name instead of a mark.
    return TestRecord::verdictName(TestRecord::Verdict::NotTested);
}

} // namespace

std::vector<QString> WorkbookRow::cells(const TestRecord& test) {
    std::vector<QString> cells(kColumns);
    cells[0] = test.productName;
    cells[1] = test.productType;
    cells[2] = test.productBarcode;
    cells[3] = test.productNo;
    cells[4] = test.testDate;
    cells[5] = test.testTime;
    cells[6] = test.testName;
    cells[7] = TestRecord::verdictName(test.passed() ? TestRecord::Verdict::Passed
                                                     : TestRecord::Verdict::Failed);
    for (int s = 0; s < kSlotCount; ++s) {
        const TestRecord::Item& item = test.items.at(static_cast<size_t>(s));
        // Slot s fills cells 8+4s to 11+4s; for example, slot 2 uses cells 16 to 19.
        const size_t at = static_cast<size_t>(8 + 4 * s);
        const std::optional<ItemKind> kind = itemKindFromCode(item.kind);
        // An unknown kind code leaves the name cell empty.
        cells[at] = kind ? itemKindName(*kind) : QString();
        // The name is filled even for an unused slot; only its three value cells stay empty.
        if (!item.inUse()) {
            continue;
        }
        cells[at + 1] = item.output;
        cells[at + 2] = item.measured;
        cells[at + 3] = markOf(item);
    }
    return cells;
}
