#pragma once

#include <functional>
#include <memory>
#include <optional>

class FoundRecords;
class Prompter;
class PrintProgress;
class ReportPages;
class ReportPrinter;
struct TestRecord;

// The print commands of the main and the query window: the printer dialog, then the report on
// paper (one document per copy), in a PDF file or in a preview first. A cancelled dialog prints
// nothing; a failure is told as a "系统错误" message.
class ReportPrinting {
public:
    ReportPrinting(ReportPrinter& printer, Prompter& prompter, PrintProgress& progress);

    // "打印当前信息": the test as the main window holds it when each copy is drawn (after the
    // dialogs), as many copies as asked for.
    void printCurrentTest(const std::function<TestRecord()>& take);
    // "打印当前": the record the browser shows, one copy.
    void printRecord(const std::optional<TestRecord>& record);
    // "打  印": every record found, two to a page, one copy. The records are read by position,
    // so the browser keeps the record it shows, and kept alive until the document has ended.
    void printRecords(std::shared_ptr<FoundRecords> found);

private:
    enum class Copies { AsAsked, One };

    void print(ReportPages& pages, Copies copies);
    void printOnPaper(ReportPages& pages, int copies);
    void preview(ReportPages& pages, Copies copies);
    void nothingToPrint();

    ReportPrinter& printer_;
    Prompter& prompter_;
    PrintProgress& progress_;
};
