/*
 * Renders report pages through ReportRenderer onto one QPrinter, created when first needed.
 */
#include "printing/QtReportPrinter.h"

#include "printing/ReportRenderer.h"

QPrinter& QtReportPrinter::printer() {
    // Created only once, so later prints reuse the dialogs' settings.
    if (!printer_) {
        printer_.emplace(QPrinter::HighResolution);
    }
    return *printer_;
}

bool QtReportPrinter::print(ReportPages& pages, PrintProgress* progress) {
    return ReportRenderer::render(printer(), pages, progress);
}
