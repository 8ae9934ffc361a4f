/*
 * Checks ReportPrinting's three commands: printing the current test, the shown record, and all
 * records found. The Printing fixture wires one printer, prompter and progress into a
 * ReportPrinting and gives each command its data, so most tests only script the dialog answers on
 * the RecordingPrompter, call print, and read the resulting PDFs back as page texts. Later tests
 * swap in prompters and progress objects that run a scan at a chosen moment. These show that
 * records being printed stay alive, and that the current test is taken when each copy is drawn.
 * Copies of the current test become separate documents, while records print as one document, two
 * to a page.
 */
#include "printing/ReportPrinting.h"
#include "printing/MemoryRecords.h"
#include "printing/PdfDocumentPrinter.h"
#include "printing/PdfText.h"
#include "printing/PrintProgress.h"
#include "printing/QtReportPrinter.h"
#include "records/TestRecord.h"
#include "support/RecordingPrompter.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <utility>

namespace {

// Lets the operator stop a document after a number of pages.
class StoppingProgress final : public PrintProgress {
public:
    // Page count at which pageDone asks to stop, and a negative value never stops. With 1, the
    // first call gets done = 1; since 1 < 1 is false, printing stops after the first page.
    qint64 stopAfter = -1;
    // Counts finished() calls, one per document that ends, whether it was stopped or not.
    int finishedDocuments = 0;

    bool pageDone(qint64 done, qint64) override { return stopAfter < 0 || done < stopAfter; }
    void finished() override { ++finishedDocuments; }
};

// Builds a record with one item in slot 1 and the given name as testName. The all-records tests
// look for these names after 操作员： on the pages.
TestRecord recordBy(const QString& testName) {
    TestRecord record;
    record.productName = QStringLiteral("电饭煲");
    record.testDate = QStringLiteral("20120315");
    record.testTime = QStringLiteral("08:00:00");
    record.testName = testName;
    record.items[1] = {2, "500V", "600MΩ", true, "5s", "500V", "2MΩ", ""};
    return record;
}

// Names the records op1 to opN in order, so a page's text shows which records it holds and in what
// order.
QList<TestRecord> recordsBy(int count) {
    QList<TestRecord> records;
    for (int i = 1; i <= count; ++i) {
        records.append(recordBy(QStringLiteral("op%1").arg(i)));
    }
    return records;
}

// printCurrentTest receives this function rather than its result; a later test shows it is called
// once per copy drawn.
TestRecord currentTest() {
    TestRecord test;
    test.productName = QStringLiteral("电饭煲");
    test.testName = QStringLiteral("张三");
    test.testTime = QStringLiteral("16:40:01");
    test.items[0] = {1, "25A", "85mΩ", true, "3s", "100mΩ", "25A", ""};
    return test;
}

// Members are initialised in declaration order: dir must exist before printer takes its path, and
// printer, prompter and progress must exist before printing is built from them, so reordering the
// fields breaks construction.
struct Printing {
    QTemporaryDir dir;
    PdfDocumentPrinter printer{dir.path()};
    RecordingPrompter prompter;
    StoppingProgress progress;
    ReportPrinting printing{printer, prompter, progress};
    // Three records print as two pages: op1 and op2 on the first, op3 on the second.
    std::shared_ptr<MemoryRecords> found = std::make_shared<MemoryRecords>(recordsBy(3));
    // What printRecord prints; the failure test passes nullopt to printRecord directly instead.
    std::optional<TestRecord> shown = recordBy(QStringLiteral("op2"));

    // Dispatches on the names in kCommands; any other text prints all records.
    void print(const QString& command) {
        if (command == "current test") {
            printing.printCurrentTest(currentTest);
        } else if (command == "record") {
            printing.printRecord(shown);
        } else {
            printing.printRecords(found);
        }
    }
};

using Answer = RecordingPrompter::PrintAnswer;

// print loops over these, so each test covers every entry point of ReportPrinting.
const QString kCommands[] = {"current test", "record", "all records"};

} // namespace

TEST(ReportPrinting, ACancelledDialogPrintsNothingAndSaysNothing) {
    for (const QString& command : kCommands) {
        Printing p;
        // An empty answer is a cancelled dialog: printing must stop there, with no document and no
        // message.
        p.prompter.printAnswers = {std::nullopt};
        p.print(command);
        EXPECT_EQ(p.prompter.printDialogs, 1) << command.toStdString();
        EXPECT_TRUE(p.printer.documents().isEmpty()) << command.toStdString();
        EXPECT_TRUE(p.prompter.shown.isEmpty()) << command.toStdString();
    }
}

TEST(ReportPrinting, EachCopyOfTheCurrentTestIsADocumentOfItsOwnAndRecordsPrintOnce) {
    struct Case {
        const char* command;
        int copies;
        int documents;
    };
    // Only the current test multiplies. Copies 2 gives two documents, while 0 and -3 give none; a
    // record or all records give one document whatever the copy count.
    const Case cases[] = {
        {"current test", 2, 2},  {"current test", 1, 1}, {"current test", 0, 0},
        {"current test", -3, 0}, {"record", 2, 1},       {"all records", 3, 1},
    };
    for (const Case& c : cases) {
        Printing p;
        p.prompter.printAnswers = {Answer{PrintTarget::Printer, c.copies, {}}};
        p.print(QString::fromUtf8(c.command));
        ASSERT_EQ(p.printer.documents().size(), c.documents) << c.command << " " << c.copies;
        for (const QString& document : p.printer.documents()) {
            const PdfText pdf(document);
            // Three records take two pages; the current test and a single record take one.
            EXPECT_EQ(pdf.pages(), QString::fromUtf8(c.command) == "all records" ? 2 : 1);
            EXPECT_TRUE(pdf.pageText(1).contains(QStringLiteral("电饭煲"))) << c.command;
        }
        EXPECT_TRUE(p.prompter.shown.isEmpty()) << c.command;
    }
}

TEST(ReportPrinting, AllRecordsGoTwoToAPageWithNoBlankLastPage) {
    struct Case {
        int records;
        QStringList pageTexts;
    };
    // Two records per page. Three records give pages [op1 op2] and [op3], and two records give a
    // single page with no empty second page.
    const Case cases[] = {
        {1, {"操作员：op1"}},
        {2, {"操作员：op1 操作员：op2"}},
        {3, {"操作员：op1 操作员：op2", "操作员：op3"}},
    };
    for (const Case& c : cases) {
        Printing p;
        // A default Answer still has to yield one document, as the assertion below requires.
        p.prompter.printAnswers = {Answer{}};
        p.printing.printRecords(std::make_shared<MemoryRecords>(recordsBy(c.records)));
        ASSERT_EQ(p.printer.documents().size(), 1);
        const PdfText pdf(p.printer.documents().front());
        ASSERT_EQ(pdf.pages(), c.pageTexts.size()) << c.records;
        for (int page = 1; page <= pdf.pages(); ++page) {
            QStringList operators;
            // Keeps only the words starting with 操作员：, so other text on the page does not affect
            // the comparison.
            for (const QString& word : pdf.pageText(page).split(' ')) {
                if (word.startsWith(QStringLiteral("操作员："))) {
                    operators.append(word);
                }
            }
            EXPECT_EQ(operators.join(' '), c.pageTexts[page - 1]) << c.records << " " << page;
        }
    }
}

TEST(ReportPrinting, FailuresAreToldAsSystemErrors) {
    struct Case {
        const char* name;
        std::function<void(Printing&)> act;
        int dialogs;
        QString message;
    };
    // The first case opens the dialog, because records exist, and fails only while reading
    // position 2, hence one dialog before the message. The other three find nothing to print and
    // fail before any dialog, with the same message.
    const Case cases[] = {
        {"a record that cannot be read while all are printed",
         [](Printing& p) {
             // Position 2 is op3, the first record on the second page.
             p.found->unreadable = 2;
             p.prompter.printAnswers = {Answer{}};
             p.printing.printRecords(p.found);
         },
         1, "系统错误：3021记录已不在文件中。"},
        {"no record shown", [](Printing& p) { p.printing.printRecord(std::nullopt); }, 0,
         "系统错误：3021没有可打印的测试记录。"},
        {"no lookup yet", [](Printing& p) { p.printing.printRecords(nullptr); }, 0,
         "系统错误：3021没有可打印的测试记录。"},
        {"nothing found",
         [](Printing& p) {
             p.printing.printRecords(std::make_shared<MemoryRecords>(QList<TestRecord>{}));
         },
         0, "系统错误：3021没有可打印的测试记录。"},
    };
    // Each case must produce exactly one message, titled 系统错误.
    for (const Case& c : cases) {
        Printing p;
        c.act(p);
        EXPECT_EQ(p.prompter.printDialogs, c.dialogs) << c.name;
        ASSERT_EQ(p.prompter.shown.size(), 1) << c.name;
        EXPECT_EQ(p.prompter.shown[0].title, QStringLiteral("系统错误")) << c.name;
        EXPECT_EQ(p.prompter.shown[0].text, c.message) << c.name;
    }
}

TEST(ReportPrinting, APrinterThatCannotStartIsASystemError) {
    QTemporaryDir dir;
    QtReportPrinter printer;
    RecordingPrompter prompter;
    StoppingProgress progress;
    ReportPrinting printing(printer, prompter, progress);
    // The PDF path points into a folder that does not exist inside the fresh temporary directory,
    // so the QPrinter cannot start.
    prompter.printAnswers = {
        Answer{PrintTarget::PdfFile, 1, dir.filePath(QStringLiteral("missing/report.pdf"))}};
    printing.printCurrentTest(currentTest);
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].text, QStringLiteral("系统错误：482打印机不能开始打印。"));
}

TEST(ReportPrinting, APdfFileHoldsTheSamePagesOnce) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("报告.pdf"));
    QtReportPrinter printer;
    RecordingPrompter prompter;
    StoppingProgress progress;
    ReportPrinting printing(printer, prompter, progress);
    // Two copies are asked for, yet the PDF file holds the two pages of three records only once.
    prompter.printAnswers = {Answer{PrintTarget::PdfFile, 2, path}};
    printing.printRecords(std::make_shared<MemoryRecords>(recordsBy(3)));
    const PdfText pdf(path);
    EXPECT_EQ(pdf.pages(), 2);
    EXPECT_TRUE(pdf.pageText(2).contains(QStringLiteral("操作员：op3")));
    EXPECT_TRUE(prompter.shown.isEmpty());
}

TEST(ReportPrinting, APreviewShowsThePagesBeforeAnyPaperIsUsed) {
    Printing p;
    // The RecordingPrompter writes the preview's pages to this path, which is how the test reads
    // what the preview showed.
    p.prompter.previewPdfPath = p.dir.filePath(QStringLiteral("preview.pdf"));
    p.prompter.printAnswers = {Answer{PrintTarget::Preview, 1, {}}};
    p.printing.printRecords(p.found);
    EXPECT_EQ(p.prompter.previews, 1);
    // A preview alone sends nothing to the printer.
    EXPECT_TRUE(p.printer.documents().isEmpty());
    EXPECT_EQ(PdfText(p.prompter.previewPdfPath).pages(), 2);
}

TEST(ReportPrinting, StoppingADocumentPrintsNoFurtherCopies) {
    Printing p;
    // Stops the first copy after its first page, so none of the three copies is completed and the
    // remaining two must not start.
    p.progress.stopAfter = 1;
    p.prompter.printAnswers = {Answer{PrintTarget::Printer, 3, {}}};
    p.printing.printCurrentTest(currentTest);
    EXPECT_TRUE(p.printer.documents().isEmpty()) << "the stopped copy is not printed";
    // The stopped copy is counted as stopped rather than written, and still ends with a single
    // finished() call.
    EXPECT_EQ(p.printer.stoppedDocuments(), 1);
    EXPECT_EQ(p.progress.finishedDocuments, 1);
    EXPECT_TRUE(p.prompter.shown.isEmpty());
}

namespace {

// The operator's answers, and a scanner: whenever `scan` is set it runs while the printer dialog
// or the preview is open, as a barcode read by the poll would.
class ScanningPrompter final : public Prompter {
public:
    // Answers and records exactly as a RecordingPrompter does; this class only adds the scan
    // timing.
    RecordingPrompter recorded;
    std::function<void()> scan;

    PromptAnswer message(const QString& title, const QString& text, PromptIcon icon,
                         PromptButtons buttons) override {
        return recorded.message(title, text, icon, buttons);
    }
    std::optional<QString> openFileName(const QString& title, const QString& folder,
                                        const QString& filter) override {
        return recorded.openFileName(title, folder, filter);
    }
    std::optional<QString> saveFileName(const QString& title, const QString& folder,
                                        const QString& filter) override {
        return recorded.saveFileName(title, folder, filter);
    }
    // The scan runs once a non-preview choice is made, as if a barcode arrived while the dialog
    // was open. A cancelled dialog gives no choice and so no scan; for Preview the scan is left to
    // printPreview.
    std::optional<PrintChoice> printSetup(QPrinter& printer) override {
        const std::optional<PrintChoice> choice = recorded.printSetup(printer);
        if (choice && choice->target != PrintTarget::Preview) {
            scanNow();
        }
        return choice;
    }
    void printPreview(QPrinter& printer, const std::function<void(QPrinter&)>& paint) override {
        // Wraps paint so the scan runs inside the preview, before its pages are drawn.
        recorded.printPreview(printer, [&](QPrinter& shown) {
            scanNow();
            paint(shown);
        });
    }

private:
    void scanNow() {
        if (scan) {
            // std::exchange empties scan before calling it, so a scan set once runs once, even
            // though printSetup and printPreview can both reach here.
            std::exchange(scan, nullptr)();
        }
    }
};

// A scan between two pages of the document.
class ScanningProgress final : public PrintProgress {
public:
    std::function<void()> scan;

    // Runs the scan at the first page end only, and never stops the document, so the remaining
    // pages still print after the scan.
    bool pageDone(qint64, qint64) override {
        if (scan) {
            std::exchange(scan, nullptr)();
        }
        return true;
    }
    void finished() override {}
};

} // namespace

TEST(ReportPrinting, RecordsBeingPrintedOutliveAQueryThatReplacesThem) {
    enum class When { PrinterDialog, Preview, BetweenPages };
    // In each timing the scan replaces browsed with a new one-record result while printRecords is
    // running. The old records must still be alive at that moment and be released once printing
    // returns.
    for (const When when : {When::PrinterDialog, When::Preview, When::BetweenPages}) {
        // 0, 1 or 2, to label failures by timing.
        const int caseNo = static_cast<int>(when);
        QTemporaryDir dir;
        PdfDocumentPrinter printer(dir.path());
        ScanningPrompter prompter;
        ScanningProgress progress;
        ReportPrinting printing(printer, prompter, progress);
        // The browser's records: the only owner besides the printout.
        std::shared_ptr<FoundRecords> browsed = std::make_shared<MemoryRecords>(recordsBy(3));
        // Observes the original records without owning them, so expired() shows whether
        // ReportPrinting still holds them.
        const std::weak_ptr<FoundRecords> printed = browsed;
        bool keptAlive = false;
        // Drops the browser's reference to the three records; keptAlive is true only if printing
        // holds its own reference at that moment.
        const auto scan = [&] {
            browsed = std::make_shared<MemoryRecords>(
                QList<TestRecord>{recordBy(QStringLiteral("scanned"))});
            keptAlive = !printed.expired();
        };
        const QString previewPath = dir.filePath(QStringLiteral("preview.pdf"));
        if (when == When::Preview) {
            prompter.recorded.previewPdfPath = previewPath;
            prompter.recorded.printAnswers = {Answer{PrintTarget::Preview, 1, {}}};
            prompter.scan = scan;
        } else {
            // A printer dialog answer; the scan goes either to that dialog or to the first page
            // end.
            prompter.recorded.printAnswers = {Answer{}};
            (when == When::PrinterDialog ? prompter.scan : progress.scan) = scan;
        }

        printing.printRecords(browsed);

        EXPECT_TRUE(keptAlive) << caseNo;
        // After printing returns, nothing holds the three records, so ReportPrinting kept them no
        // longer than the call.
        EXPECT_TRUE(printed.expired()) << caseNo;
        const PdfText pdf(when == When::Preview ? previewPath : printer.documents().value(0));
        // Both pages come from the original three records: op3 is on page 2 even when the scan ran
        // after page 1, and the scanned record appears nowhere on page 1.
        ASSERT_EQ(pdf.pages(), 2) << caseNo;
        EXPECT_TRUE(pdf.pageText(2).contains(QStringLiteral("操作员：op3"))) << caseNo;
        EXPECT_FALSE(pdf.pageText(1).contains(QStringLiteral("scanned"))) << caseNo;
        EXPECT_TRUE(prompter.recorded.shown.isEmpty()) << caseNo;
    }
}

// The report shows the main window as it is when each copy is drawn, after the dialogs: the
// clock of that moment, and a result that arrived while the printer dialog was open.
TEST(ReportPrinting, TheCurrentTestIsTakenWhenEachCopyIsDrawn) {
    QTemporaryDir dir;
    PdfDocumentPrinter printer(dir.path());
    ScanningPrompter prompter;
    ScanningProgress progress;
    ReportPrinting printing(printer, prompter, progress);
    TestRecord shown = currentTest();
    int ticks = 0;
    // Each call is one drawing of the current test: it moves the clock to 16:40:01, then 16:40:02,
    // and returns a copy of shown.
    const auto take = [&] {
        ++ticks;
        shown.testTime = QStringLiteral("16:40:0%1").arg(ticks);
        return shown;
    };
    prompter.recorded.printAnswers = {Answer{PrintTarget::Printer, 2, {}}};
    // Runs after the printer dialog closes and adds a kind-2 item, whose label 绝缘 must appear on
    // both copies.
    prompter.scan = [&] { shown.items[1] = {2, "500V", "600MΩ", true, "5s", "500V", "2MΩ", ""}; };
    printing.printCurrentTest(take);
    ASSERT_EQ(printer.documents().size(), 2);
    for (int copy = 1; copy <= 2; ++copy) {
        const QString page = PdfText(printer.documents()[copy - 1]).pageText(1);
        // Copy 1 shows 16:40:01 and copy 2 shows 16:40:02, so take ran once per copy; the 绝缘 check
        // shows that both calls came after the dialog.
        EXPECT_TRUE(page.contains(QStringLiteral("测试时间：16:40:0%1").arg(copy)))
            << page.toStdString();
        EXPECT_TRUE(page.contains(QStringLiteral("绝缘"))) << page.toStdString();
    }
}

namespace {

// Printing from inside the preview: the preview's printer dialog asked for three copies, and
// the pages go to a PDF file.
class PrintingFromPreview final : public Prompter {
public:
    QString pdfPath;
    int copiesWhenDrawn = 0;

    PromptAnswer message(const QString&, const QString&, PromptIcon, PromptButtons) override {
        return PromptAnswer::Ok;
    }
    std::optional<QString> openFileName(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    std::optional<QString> saveFileName(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    // Always chooses Preview, so every page is drawn on the printer built in printPreview.
    std::optional<PrintChoice> printSetup(QPrinter&) override {
        return PrintChoice{PrintTarget::Preview, 1};
    }
    void printPreview(QPrinter&, const std::function<void(QPrinter&)>& paint) override {
        // A PDF printer set to three copies, as a preview's own printer dialog would return it.
        QPrinter chosen(QPrinter::HighResolution);
        chosen.setOutputFormat(QPrinter::PdfFormat);
        chosen.setOutputFileName(pdfPath);
        chosen.setCopyCount(3);
        paint(chosen);
        // Read after paint; the test expects 1, so the three copies are made as documents rather
        // than left to the printer.
        copiesWhenDrawn = chosen.copyCount();
    }
};

} // namespace

TEST(ReportPrinting, PrintingFromThePreviewFollowsTheCopyRulesOfPrintingDirectly) {
    struct Case {
        const char* command;
        int documents;
    };
    // The current test gives three documents from the preview printer's three copies; all records
    // give one, just as when printing directly.
    for (const Case& c : {Case{"current test", 3}, Case{"all records", 1}}) {
        QTemporaryDir dir;
        PdfDocumentPrinter printer(dir.path());
        PrintingFromPreview prompter;
        prompter.pdfPath = dir.filePath(QStringLiteral("from-preview.pdf"));
        StoppingProgress progress;
        ReportPrinting printing(printer, prompter, progress);
        if (QString::fromUtf8(c.command) == "current test") {
            printing.printCurrentTest(currentTest);
        } else {
            printing.printRecords(std::make_shared<MemoryRecords>(recordsBy(3)));
        }
        // finished() counts the documents, because pages go to the preview's printer and not to
        // PdfDocumentPrinter.
        EXPECT_EQ(progress.finishedDocuments, c.documents) << c.command;
        EXPECT_EQ(prompter.copiesWhenDrawn, 1) << c.command << ": each document one copy";
        EXPECT_GE(PdfText(prompter.pdfPath).pages(), 1) << c.command;
    }
}
