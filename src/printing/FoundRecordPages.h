#pragma once

#include "printing/ReportPages.h"

class FoundRecords;

// Every record of one lookup, two to a page, each read only when its page is drawn.
class FoundRecordPages final : public ReportPages {
public:
    explicit FoundRecordPages(FoundRecords& found) : found_(found) {}

    qint64 pageCount() const override;
    std::vector<ReportOp> page(qint64 index) override;

private:
    FoundRecords& found_;
};
