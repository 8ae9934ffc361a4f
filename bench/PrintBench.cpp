// Figures of printing every record of a result set to a PDF file, as "打  印" does with the PDF
// file chosen: the time from the first page to the end of the document, and the memory of the
// program at points along the way, to show that it does not grow with the number of records.
// The progress dialog of long documents is shown meanwhile (offscreen), as in the program.
// Usage: print_bench [work folder] [records]   (defaults: /tmp/print-bench, 1000)
#include "BenchFigures.h"
#include "BenchRecordFile.h"
#include "printing/FoundRecordPages.h"
#include "printing/QtPrintProgress.h"
#include "printing/QtReportPrinter.h"
#include "query/QueryConditions.h"
#include "query/RecordFileSource.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
const QString kPassword = QStringLiteral("bench-password");

// Records with every header field and six items, each record's texts its own.
void makeRecordFile(const QString& path, int records) {
    BenchRecordFile file(path, kPassword);
    for (int row = 0; row < records; ++row) {
        file.bindText(1, QStringLiteral("A0120240102090000P%1").arg(row));
        file.bindText(2, QStringLiteral("华南电器有限公司"));
        file.bindText(3, QStringLiteral("A01"));
        file.bindText(4, QStringLiteral("20240102"));
        file.bindText(5, QStringLiteral("09:%1:%2")
                             .arg(row / 60 % 60, 2, 10, QLatin1Char('0'))
                             .arg(row % 60, 2, 10, QLatin1Char('0')));
        file.bindText(6, QStringLiteral("电饭煲%1型").arg(row % 10));
        file.bindText(7, QStringLiteral("CFXB%1").arg(row % 50));
        file.bindText(8, QStringLiteral("P%1").arg(row, 7, 10, QLatin1Char('0')));
        file.bindText(9, QStringLiteral("BC%1").arg(row, 8, 10, QLatin1Char('0')));
        for (int column = 10; column <= 14; ++column) {
            file.bindText(column, QStringLiteral("信息%1").arg(column));
        }
        file.bindInt(15, row % 7 != 0);
        for (int column = 16; column <= 18; ++column) {
            file.bindText(column, QString());
        }
        for (int slot = 0; slot < 6; ++slot) {
            const int at = 19 + 8 * slot;
            file.bindInt(at, slot + 1);
            file.bindText(at + 1, QStringLiteral("1500V"));
            file.bindText(at + 2, QStringLiteral("%1.00mA").arg(row % 20));
            file.bindInt(at + 3, row % 7 != 0);
            file.bindText(at + 4, QStringLiteral("3s"));
            file.bindText(at + 5, QStringLiteral("1500V"));
            file.bindText(at + 6, QStringLiteral("10mA"));
            file.bindText(at + 7, QStringLiteral("0mA"));
        }
        file.store();
    }
}

// The program's progress dialog, with the resident memory noted at some pages.
class SampledProgress final : public PrintProgress {
public:
    bool pageDone(qint64 done, qint64 total) override {
        if (done == 1 || done % 50 == 0 || done == total) {
            residentKb[done] = BenchFigures::statusKb("VmRSS:");
        }
        return dialog.pageDone(done, total);
    }
    void finished() override { dialog.finished(); }

    QtPrintProgress dialog;
    std::map<qint64, long> residentKb;
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QString folder =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/print-bench");
    const int records = argc > 2 ? std::atoi(argv[2]) : 1000;
    QDir().mkpath(folder);
    const QString database = QDir(folder).filePath(QStringLiteral("records.mdb"));
    const QString pdf = QDir(folder).filePath(QStringLiteral("records.pdf"));
    makeRecordFile(database, records);

    RecordFileSource source(kPassword);
    source.open(database);
    const std::shared_ptr<FoundRecords> found = source.find(QueryConditions{});
    FoundRecordPages pages(found);
    QtReportPrinter printer;
    printer.printer().setOutputFormat(QPrinter::PdfFormat);
    printer.printer().setOutputFileName(pdf);
    SampledProgress progress;
    const long before = BenchFigures::statusKb("VmRSS:");
    const auto start = Clock::now();
    const bool completed = printer.print(pages, &progress);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();

    std::printf("records %lld, pages %lld, completed %s\n", static_cast<long long>(found->count()),
                static_cast<long long>(pages.pageCount()), completed ? "yes" : "no");
    std::printf("time to PDF: %.0f ms (%.2f ms a page), file %lld kB\n", ms,
                ms / std::max<qint64>(1, pages.pageCount()),
                static_cast<long long>(QFileInfo(pdf).size() / 1024));
    std::printf("resident memory before printing: %ld kB\n", before);
    for (const auto& [page, kb] : progress.residentKb) {
        std::printf("  after page %lld: %ld kB\n", static_cast<long long>(page), kb);
    }
    std::printf("peak resident memory: %ld kB\n", BenchFigures::statusKb("VmHWM:"));
    return completed ? 0 : 1;
}
