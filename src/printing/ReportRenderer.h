#pragma once

#include "printing/ReportOp.h"

#include <vector>

class PrintProgress;
class QPagedPaintDevice;
class QPainter;
class ReportPages;

// Draws report pages on a paged device (a printer, a PDF file, a preview) at their millimetre
// positions from the corner of the paper, in fonts that hold every Chinese character.
class ReportRenderer {
public:
    static constexpr int kLineWidthPixels = 5;

    // One document: begins it, draws every page and ends it. Returns false when the progress
    // stopped it; a printer then drops the job. Raises AppError when the device refuses.
    static bool render(QPagedPaintDevice& device, ReportPages& pages,
                       PrintProgress* progress = nullptr);
    // One page's operations on an open painter over `device`.
    static void draw(QPainter& painter, QPagedPaintDevice& device,
                     const std::vector<ReportOp>& ops);

private:
    static bool drawPages(QPainter& painter, QPagedPaintDevice& device, ReportPages& pages,
                          PrintProgress* progress);
    static void startPage(QPagedPaintDevice& device);
};
