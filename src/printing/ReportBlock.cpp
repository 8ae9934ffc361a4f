/*
 * Copies a TestRecord into a report block's texts, showing the date in its printed form and naming
 * each item's verdict.
 */
#include "printing/ReportBlock.h"

#include "records/TestRecord.h"

ReportBlock ReportBlock::ofRecord(const TestRecord& record) {
    ReportBlock block;
    block.corporation = record.corporation;
    block.corporationNo = record.corporationNo;
    block.productName = record.productName;
    block.productType = record.productType;
    block.productNo = record.productNo;
    block.testDate = TestRecord::shownDate(record.testDate);
    block.testName = record.testName;
    block.time = record.testTime;
    block.lineNo = record.lineNo;
    block.sealMark = record.sealMark;
    // Every slot is copied, including unused ones with kind 0. The layout, not this copy, decides
    // which slots take a row.
    for (int s = 0; s < kSlotCount; ++s) {
        const TestRecord::Item& stored = record.items.at(static_cast<size_t>(s));
        Item& item = block.items.at(static_cast<size_t>(s));
        item.kind = stored.kind;
        item.first = stored.first;
        item.second = stored.second;
        item.time = stored.time;
        // The record's output value is what the report prints as the applied value.
        item.applied = stored.output;
        item.measured = stored.measured;
        // The verdict comes from the stored item's verdict(), not from a stored text.
        item.verdict = TestRecord::verdictName(stored.verdict());
    }
    return block;
}
