#include "records/WorkbookRow.h"

#include "common/ItemKind.h"
#include "records/RecordWriter.h"
#include "records/TestSnapshot.h"

namespace {

// An item the tester never reached has no verdict of its own to show.
QString verdictOf(const TestSlot& slot) {
    if (slot.untested()) {
        return QStringLiteral("未测");
    }
    return slot.Passed ? QStringLiteral("√") : QStringLiteral("×");
}

} // namespace

std::vector<QString> WorkbookRow::cells(const TestSnapshot& test) {
    std::vector<QString> cells(kColumns);
    cells[0] = test.note(3);
    cells[1] = test.note(5);
    cells[2] = test.note(10);
    cells[3] = test.note(4);
    cells[4] = RecordWriter::storedDate(test.note(8));
    cells[5] = test.note(9);
    cells[6] = test.note(7);
    bool passed = true;
    for (int s = 0; s < kSlotCount; ++s) {
        const TestSlot& slot = test.TestSlots.at(static_cast<size_t>(s));
        const size_t at = static_cast<size_t>(8 + 4 * s);
        const std::optional<ItemKind> kind = itemKindFromCode(slot.Kind);
        cells[at] = kind ? itemKindName(*kind) : QString();
        if (slot.Kind == 0) {
            continue;
        }
        passed = passed && slot.Passed;
        cells[at + 1] = slot.MeasuredSet.trimmed();
        cells[at + 2] = slot.MeasuredValue.trimmed();
        cells[at + 3] = verdictOf(slot);
    }
    cells[7] = passed ? QStringLiteral("合格") : QStringLiteral("不合格");
    return cells;
}
