#pragma once

#include "printing/ReportPrinter.h"

#include <QPrinter>
#include <optional>

// The real printer: a QPrinter at its full resolution, made the first time a report is printed
// so that a run that never prints never asks the print system for its printers.
class QtReportPrinter final : public ReportPrinter {
public:
    QPrinter& printer() override;
    bool print(ReportPages& pages, PrintProgress* progress) override;

private:
    std::optional<QPrinter> printer_;
};
