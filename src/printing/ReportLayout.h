#pragma once

#include "printing/ReportOp.h"

#include <vector>

struct ReportBlock;

// Where everything of a report block stands on paper: the ruled grid, the header rows, the item
// rows with no gap for an empty slot, and the footer; blocks go two to a page.
class ReportLayout {
public:
    static constexpr int kBlocksPerPage = 2;
    // Added to every y of the second block on a page.
    static constexpr double kSecondBlockOffset = 150;
    static constexpr int kHeaderPoints = 18;
    static constexpr int kItemPoints = 15;
    static constexpr int kFooterPoints = 10;

    // One block with `offset` added to every y.
    static std::vector<ReportOp> block(const ReportBlock& block, double offset);
    // One page: the first block at the top, the second (if any) below it.
    static std::vector<ReportOp> page(const std::vector<ReportBlock>& blocks);
    // Every block two to a page, a new page between pages and none after the last.
    static std::vector<ReportOp> document(const std::vector<ReportBlock>& blocks);

private:
    static void addGrid(std::vector<ReportOp>& ops, double offset);
    static void addHeader(std::vector<ReportOp>& ops, const ReportBlock& block, double offset);
    static void addItems(std::vector<ReportOp>& ops, const ReportBlock& block, double offset);
    static void addFooter(std::vector<ReportOp>& ops, const ReportBlock& block, double offset);
};
