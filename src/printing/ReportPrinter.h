#pragma once

class PrintProgress;
class QPrinter;
class ReportPages;

// The printer component: the device that the operator's dialogs set up, and documents sent to it
// one at a time, each a print job (or a file) of its own.
class ReportPrinter {
public:
    virtual ~ReportPrinter() = default;

    // Keeps what the dialogs chose (printer, paper, output file) from one print to the next.
    virtual QPrinter& printer() = 0;
    // One document of the pages. Returns false when the progress stopped it. Raises AppError
    // when the printer refuses it.
    virtual bool print(ReportPages& pages, PrintProgress* progress) = 0;
};
