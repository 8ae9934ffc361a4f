/*
 * Fills transfer records from the pending table. The fifteen header values are always read by
 * column name. The items come either by column position from the pending table's current row, or
 * straight from a test snapshot's slots. kHeaderColumns is kept in the Header enum's order, which
 * columnOf and headerOf rely on when indexing by header line.
 */
#include "records/TransferRecord.h"

#include "platform/RecordSet.h"
#include "records/RecordWriter.h"
#include "records/TestSnapshot.h"

namespace {
constexpr const char* kHeaderColumns[TransferRecord::HeaderCount] = {
    "mainid",      "corporation", "corporationno", "testdate",  "testtime",
    "productname", "producttype", "productno",     "testname",  "lineno",
    "orderno",     "checkno",     "blocknum",      "SamplePro", "SampleNum"};
} // namespace

const char* TransferRecord::columnOf(Header line) {
    // There is no range check, so line must be below HeaderCount.
    return kHeaderColumns[line];
}

bool TransferRecord::allPassed() const {
    for (const TransferItem& item : items) {
        if (!item.passed) {
            return false;
        }
    }
    return true;
}

TransferRecord TransferRecord::headerOf(const RecordSet& pending) {
    TransferRecord record;
    for (int line = 0; line < HeaderCount; ++line) {
        record.header[static_cast<size_t>(line)] =
            pending.Fields(QLatin1String(kHeaderColumns[line])).toString();
    }
    return record;
}

TransferRecord TransferRecord::fromPendingRow(const RecordSet& pending) {
    TransferRecord record = headerOf(pending);
    for (int s = 0; s < kSlotCount; ++s) {
        // Each slot's column group starts kItemColumns after the previous one, counting from
        // kPendingItemBase; slot 2 starts at kPendingItemBase + 2 * kItemColumns.
        const int at = RecordWriter::kPendingItemBase + RecordWriter::kItemColumns * s;
        TransferItem& item = record.items[static_cast<size_t>(s)];
        item.kind = pending.Fields(at).toInt();
        item.condition = pending.Fields(at + 1).toString();
        item.measured = pending.Fields(at + 2).toString();
        item.passed = pending.Fields(at + 3).toBool();
        item.time = pending.Fields(at + 4).toString();
        item.second = pending.Fields(at + 6).toString();
        item.third = pending.Fields(at + 7).toString();
    }
    return record;
}

TransferRecord TransferRecord::fromQueuedTest(const RecordSet& pending, const TestSnapshot& test) {
    TransferRecord record = headerOf(pending);
    for (int s = 0; s < kSlotCount; ++s) {
        const TestSlot& slot = test.TestSlots.at(static_cast<size_t>(s));
        // The positional initialisation follows TransferItem's member order: kind, condition,
        // second, third, measured, time, passed.
        record.items[static_cast<size_t>(s)] = {
            slot.Kind,          slot.MeasuredSet, slot.ParamSecond, slot.ParamThird,
            slot.MeasuredValue, slot.ParamTime,   slot.Passed};
    }
    return record;
}
