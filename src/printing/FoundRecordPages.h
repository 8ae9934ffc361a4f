#pragma once

#include "printing/ReportPages.h"

#include <memory>

class FoundRecords;

// Every record of one lookup, two to a page, each read only when its page is drawn. The pages
// own the records with whoever found them: the dialogs, the preview and the progress all let
// other events run, and a query meanwhile (a scanned barcode) replaces the browser's records.
class FoundRecordPages final : public ReportPages {
public:
    explicit FoundRecordPages(std::shared_ptr<FoundRecords> found) : found_(std::move(found)) {}

    qint64 pageCount() const override;
    std::vector<ReportOp> page(qint64 index) override;

private:
    std::shared_ptr<FoundRecords> found_;
};
