/*
 * Pages a shared FoundRecords: each page reads only its own records by position and passes them as
 * blocks to ReportLayout::page.
 */
#include "printing/FoundRecordPages.h"

#include "printing/ReportBlock.h"
#include "printing/ReportLayout.h"
#include "query/FoundRecords.h"

#include <algorithm>

qint64 FoundRecordPages::pageCount() const {
    // Rounds up, so 5 records give 3 pages.
    return (found_->count() + ReportLayout::kBlocksPerPage - 1) / ReportLayout::kBlocksPerPage;
}

std::vector<ReportOp> FoundRecordPages::page(qint64 index) {
    const qint64 first = index * ReportLayout::kBlocksPerPage;
    // Clamps the last page, so with an odd count it holds one record.
    const qint64 end = std::min(first + ReportLayout::kBlocksPerPage, found_->count());
    std::vector<ReportBlock> blocks;
    for (qint64 position = first; position < end; ++position) {
        blocks.push_back(ReportBlock::ofRecord(found_->read(position)));
    }
    return ReportLayout::page(blocks);
}
