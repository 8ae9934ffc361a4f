/*
 * Serves a fixed list of report blocks as pages: each requested page is a slice of at most two
 * blocks, handed to ReportLayout::page.
 */
#include "printing/BlockPages.h"

#include "printing/ReportLayout.h"

#include <algorithm>

// Rounds up, so 3 blocks give (3 + 1) / 2 = 2 pages and no blocks give 0.
qint64 BlockPages::pageCount() const {
    const auto count = static_cast<qint64>(blocks_.size());
    return (count + ReportLayout::kBlocksPerPage - 1) / ReportLayout::kBlocksPerPage;
}

std::vector<ReportOp> BlockPages::page(qint64 index) {
    const auto first = static_cast<size_t>(index * ReportLayout::kBlocksPerPage);
    // Clamps the last page: with 3 blocks, page 1 holds block 2 alone.
    const size_t end = std::min(first + ReportLayout::kBlocksPerPage, blocks_.size());
    return ReportLayout::page(
        {blocks_.begin() + static_cast<long>(first), blocks_.begin() + static_cast<long>(end)});
}
