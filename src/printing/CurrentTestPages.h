#pragma once

#include "printing/ReportPages.h"

#include <functional>

struct TestRecord;

// The one page of the current test's report, taken from the main window when it is drawn: the
// footer's clock is the time of printing, and a result that came in while the dialogs were open
// is on the page.
class CurrentTestPages final : public ReportPages {
public:
    explicit CurrentTestPages(std::function<TestRecord()> take) : take_(std::move(take)) {}

    qint64 pageCount() const override { return 1; }
    std::vector<ReportOp> page(qint64 index) override;

private:
    std::function<TestRecord()> take_;
};
