#pragma once

#include "printing/ReportBlock.h"
#include "printing/ReportPages.h"

#include <vector>

// Report blocks already at hand (the current test, the record shown), two to a page.
class BlockPages final : public ReportPages {
public:
    explicit BlockPages(std::vector<ReportBlock> blocks) : blocks_(std::move(blocks)) {}

    qint64 pageCount() const override;
    std::vector<ReportOp> page(qint64 index) override;

private:
    std::vector<ReportBlock> blocks_;
};
