/*
 * Lays out one page from whatever record the stored callback returns.
 */
#include "printing/CurrentTestPages.h"

#include "printing/ReportBlock.h"
#include "printing/ReportLayout.h"
#include "records/TestRecord.h"

// The callback runs on every draw, so each copy is fresh.
std::vector<ReportOp> CurrentTestPages::page(qint64) {
    return ReportLayout::page({ReportBlock::ofRecord(take_())});
}
