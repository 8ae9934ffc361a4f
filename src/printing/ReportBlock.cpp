#include "printing/ReportBlock.h"

#include "query/RecordDisplay.h"
#include "query/StoredRecord.h"
#include "records/TestSnapshot.h"

namespace {

// The notes of the main window's information panel that the report prints.
constexpr int kCorporationNote = 1;
constexpr int kCorporationNoNote = 2;
constexpr int kProductNameNote = 3;
constexpr int kProductNoNote = 4;
constexpr int kProductTypeNote = 5;
constexpr int kLineNoNote = 6;
constexpr int kTestNameNote = 7;
constexpr int kTestDateNote = 8;
constexpr int kClockNote = 9;

const QString kPassed = QStringLiteral("合格");
const QString kFailed = QStringLiteral("不合格");
// An item of the group that got no result has no verdict of its own.
const QString kNotTested = QStringLiteral("未测");

QString verdictOf(const TestSlot& slot) {
    if (slot.untested()) {
        return kNotTested;
    }
    return slot.Passed ? kPassed : kFailed;
}

} // namespace

ReportBlock ReportBlock::ofCurrentTest(const TestSnapshot& test) {
    ReportBlock block;
    block.corporation = test.note(kCorporationNote);
    block.corporationNo = test.note(kCorporationNoNote);
    block.productName = test.note(kProductNameNote);
    block.productType = test.note(kProductTypeNote);
    block.productNo = test.note(kProductNoNote);
    block.testDate = test.note(kTestDateNote);
    block.testName = test.note(kTestNameNote);
    block.time = test.note(kClockNote);
    block.lineNo = test.note(kLineNoNote);
    for (int s = 0; s < kSlotCount; ++s) {
        const TestSlot& slot = test.TestSlots.at(static_cast<size_t>(s));
        Item& item = block.items.at(static_cast<size_t>(s));
        item.kind = slot.Kind;
        item.first = slot.ParamFirst;
        item.second = slot.ParamSecond;
        item.time = slot.ParamTime;
        item.applied = slot.MeasuredSet;
        item.measured = slot.MeasuredValue;
        item.verdict = verdictOf(slot);
    }
    return block;
}

ReportBlock ReportBlock::ofRecord(const StoredRecord& record) {
    ReportBlock block;
    block.corporation = record.corporation;
    block.corporationNo = record.corporationNo;
    block.productName = record.productName;
    block.productType = record.productType;
    block.productNo = record.productNo;
    block.testDate = RecordDisplay::shownDate(record.testDate);
    block.testName = record.testName;
    block.time = record.testTime;
    block.lineNo = record.lineNo;
    for (int s = 0; s < kSlotCount; ++s) {
        const StoredRecord::Item& stored = record.items.at(static_cast<size_t>(s));
        Item& item = block.items.at(static_cast<size_t>(s));
        item.kind = stored.kind;
        item.first = stored.first;
        item.second = stored.second;
        item.time = stored.time;
        item.applied = stored.output;
        item.measured = stored.measured;
        item.verdict = RecordDisplay::verdictOf(stored);
    }
    return block;
}
