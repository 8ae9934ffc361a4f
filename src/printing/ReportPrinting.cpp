#include "printing/ReportPrinting.h"

#include "common/AppError.h"
#include "platform/Prompter.h"
#include "printing/BlockPages.h"
#include "printing/CurrentTestPages.h"
#include "printing/FoundRecordPages.h"
#include "printing/PrintProgress.h"
#include "printing/ReportPrinter.h"
#include "printing/ReportRenderer.h"
#include "query/FoundRecords.h"
#include "records/TestRecord.h"

#include <QPrinter>

ReportPrinting::ReportPrinting(ReportPrinter& printer, Prompter& prompter, PrintProgress& progress)
    : printer_(printer), prompter_(prompter), progress_(progress) {}

void ReportPrinting::printCurrentTest(const std::function<TestRecord()>& take) {
    CurrentTestPages pages(take);
    print(pages, Copies::AsAsked);
}

void ReportPrinting::printRecord(const std::optional<TestRecord>& record) {
    if (!record) {
        nothingToPrint();
        return;
    }
    BlockPages pages({ReportBlock::ofRecord(*record)});
    print(pages, Copies::One);
}

void ReportPrinting::printRecords(std::shared_ptr<FoundRecords> found) {
    if (!found || found->count() == 0) {
        nothingToPrint();
        return;
    }
    FoundRecordPages pages(std::move(found));
    print(pages, Copies::One);
}

void ReportPrinting::print(ReportPages& pages, Copies copies) {
    try {
        const std::optional<PrintChoice> choice = prompter_.printSetup(printer_.printer());
        if (!choice) {
            return;
        }
        switch (choice->target) {
        case PrintTarget::Printer:
            printOnPaper(pages, copies == Copies::AsAsked ? choice->copies : 1);
            break;
        case PrintTarget::PdfFile:
            printer_.print(pages, &progress_);
            break;
        case PrintTarget::Preview:
            preview(pages, copies);
            break;
        }
    } catch (const AppError& error) {
        prompter_.systemError(error);
    }
}

// Each copy is a document of its own, so the printer is asked for one copy of each.
void ReportPrinting::printOnPaper(ReportPages& pages, int copies) {
    printer_.printer().setCopyCount(1);
    for (int copy = 0; copy < copies; ++copy) {
        if (!printer_.print(pages, &progress_)) {
            return;
        }
    }
}

// The preview draws from inside its own dialog, where an error must not escape; the first one is
// told once the dialog has closed. Printing from the preview keeps the rules of printing on
// paper: the copies asked for in its printer dialog are documents of their own for the current
// test, and records print once. The preview itself asks for one copy.
void ReportPrinting::preview(ReportPages& pages, Copies copies) {
    std::optional<AppError> failure;
    prompter_.printPreview(printer_.printer(), [&](QPrinter& shown) {
        const int documents = copies == Copies::AsAsked ? shown.copyCount() : 1;
        shown.setCopyCount(1);
        try {
            for (int copy = 0; copy < documents; ++copy) {
                if (!ReportRenderer::render(shown, pages, &progress_)) {
                    return;
                }
            }
        } catch (const AppError& error) {
            if (!failure) {
                failure = error;
            }
        }
    });
    if (failure) {
        throw *failure;
    }
}

void ReportPrinting::nothingToPrint() {
    prompter_.systemError(
        AppError(ErrorNumber::NoCurrentRecord, QStringLiteral("没有可打印的测试记录。")));
}
