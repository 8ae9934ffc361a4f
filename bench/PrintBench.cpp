// Figures of printing every record of a result set to a PDF file, as "打  印" does with the PDF
// file chosen: the time from the first page to the end of the document, and the memory of the
// program at points along the way, to show that it does not grow with the number of records.
// The progress dialog of long documents is shown meanwhile (offscreen), as in the program.
// Usage: print_bench [work folder] [records]   (defaults: /tmp/print-bench, 1000)
#include "platform/Database.h"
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
#include <fstream>
#include <map>
#include <sqlite3.h>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
const QString kPassword = QStringLiteral("bench-password");

long statusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::atol(line.c_str() + std::string(field).size());
        }
    }
    return 0;
}

QString recordSchema() {
    QFile file(QStringLiteral(TESTER_DATA_DIR "/record.sql"));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read record.sql\n");
        std::exit(1);
    }
    return QString::fromUtf8(file.readAll());
}

void bindText(sqlite3_stmt* stmt, int index, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    sqlite3_bind_text(stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
}

// Records with every header field and six items, each record's texts its own.
void makeRecordFile(const QString& path, int records) {
    QFile::remove(path);
    Database::create(path, kPassword, recordSchema());
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    QString marks = QStringLiteral("?");
    for (int i = 1; i < 66; ++i) {
        marks += QStringLiteral(",?");
    }
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(
        db, QStringLiteral("INSERT INTO record VALUES (%1)").arg(marks).toUtf8().constData(), -1,
        &insert, nullptr);
    for (int row = 0; row < records; ++row) {
        bindText(insert, 1, QStringLiteral("A0120240102090000P%1").arg(row));
        bindText(insert, 2, QStringLiteral("华南电器有限公司"));
        bindText(insert, 3, QStringLiteral("A01"));
        bindText(insert, 4, QStringLiteral("20240102"));
        bindText(insert, 5,
                 QStringLiteral("09:%1:%2")
                     .arg(row / 60 % 60, 2, 10, QLatin1Char('0'))
                     .arg(row % 60, 2, 10, QLatin1Char('0')));
        bindText(insert, 6, QStringLiteral("电饭煲%1型").arg(row % 10));
        bindText(insert, 7, QStringLiteral("CFXB%1").arg(row % 50));
        bindText(insert, 8, QStringLiteral("P%1").arg(row, 7, 10, QLatin1Char('0')));
        bindText(insert, 9, QStringLiteral("BC%1").arg(row, 8, 10, QLatin1Char('0')));
        for (int column = 10; column <= 14; ++column) {
            bindText(insert, column, QStringLiteral("信息%1").arg(column));
        }
        sqlite3_bind_int(insert, 15, row % 7 != 0);
        for (int column = 16; column <= 18; ++column) {
            bindText(insert, column, QString());
        }
        for (int slot = 0; slot < 6; ++slot) {
            const int at = 19 + 8 * slot;
            sqlite3_bind_int(insert, at, slot + 1);
            bindText(insert, at + 1, QStringLiteral("1500V"));
            bindText(insert, at + 2, QStringLiteral("%1.00mA").arg(row % 20));
            sqlite3_bind_int(insert, at + 3, row % 7 != 0);
            bindText(insert, at + 4, QStringLiteral("3s"));
            bindText(insert, at + 5, QStringLiteral("1500V"));
            bindText(insert, at + 6, QStringLiteral("10mA"));
            bindText(insert, at + 7, QStringLiteral("0mA"));
        }
        if (sqlite3_step(insert) != SQLITE_DONE) {
            std::fprintf(stderr, "insert failed\n");
            std::exit(1);
        }
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// The program's progress dialog, with the resident memory noted at some pages.
class SampledProgress final : public PrintProgress {
public:
    bool pageDone(qint64 done, qint64 total) override {
        if (done == 1 || done % 50 == 0 || done == total) {
            residentKb[done] = statusKb("VmRSS:");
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
    const std::unique_ptr<FoundRecords> found = source.find(QueryConditions{});
    FoundRecordPages pages(*found);
    QtReportPrinter printer;
    printer.printer().setOutputFormat(QPrinter::PdfFormat);
    printer.printer().setOutputFileName(pdf);
    SampledProgress progress;
    const long before = statusKb("VmRSS:");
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
    std::printf("peak resident memory: %ld kB\n", statusKb("VmHWM:"));
    return completed ? 0 : 1;
}
