#include "printing/CupsQueue.h"
#include "printing/PrintProgress.h"
#include "printing/QtReportPrinter.h"
#include "printing/ReportPrinting.h"
#include "records/TestRecord.h"
#include "support/EventPump.h"
#include "support/RecordingPrompter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

class NoProgress final : public PrintProgress {
public:
    bool pageDone(qint64, qint64) override { return true; }
    void finished() override {}
};

TestRecord currentTest() {
    TestRecord test;
    test.corporation = QStringLiteral("华南电器");
    test.testName = QStringLiteral("张三");
    test.items[0] = {1, "25A", "85mΩ", true, "3s", "100mΩ", "25A", ""};
    return test;
}

// Prints the current test through `printer` with the operator's answer in the dialog.
void print(QtReportPrinter& printer, const RecordingPrompter::PrintAnswer& answer) {
    RecordingPrompter prompter;
    NoProgress progress;
    ReportPrinting printing(printer, prompter, progress);
    prompter.printAnswers = {answer};
    printing.printCurrentTest(currentTest);
    ASSERT_TRUE(prompter.shown.isEmpty()) << prompter.texts().join('\n').toStdString();
}

// A page as pdftoppm renders it, in grey at a coarse resolution. A job that went through
// PostScript has lost its text layer, so what it shows is compared as ink.
QImage renderedPage(const QString& pdf, const QString& stem) {
    QProcess pdftoppm;
    pdftoppm.start(QStringLiteral("pdftoppm"),
                   {QStringLiteral("-r"), QStringLiteral("30"), QStringLiteral("-gray"),
                    QStringLiteral("-singlefile"), pdf, stem});
    pdftoppm.waitForFinished(60000);
    return QImage(stem + QStringLiteral(".pgm"));
}

bool inked(const QImage& image, int x, int y) {
    return x >= 0 && y >= 0 && x < image.width() && y < image.height() &&
           qGray(image.pixel(x, y)) < 128;
}

// Two renderers may place an edge a pixel apart.
bool inkedNear(const QImage& image, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            if (inked(image, x + dx, y + dy)) {
                return true;
            }
        }
    }
    return false;
}

// The inked pixels of `a`, and the share of them that `b` has no ink near.
std::pair<qint64, double> inkCompared(const QImage& a, const QImage& b) {
    qint64 ink = 0;
    qint64 missing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (inked(a, x, y)) {
                ++ink;
                missing += !inkedNear(b, x, y);
            }
        }
    }
    return {ink, ink == 0 ? 1.0 : double(missing) / double(ink)};
}

// The PDF files cups-pdf made of jobs with this title.
QStringList jobFiles(const QString& title) {
    QStringList files;
    const QDir folder(CupsQueue::outputFolder());
    for (const QString& name : folder.entryList({title + QStringLiteral("*.pdf")}, QDir::Files)) {
        files.append(folder.filePath(name));
    }
    return files;
}

} // namespace

TEST(CupsQueue, TwoCopiesOfTheCurrentTestAreTwoJobsOnARealQueue) {
    const QString suffix = QString::number(QCoreApplication::applicationPid());
    const CupsQueue queue(QStringLiteral("tester-report-") + suffix);
    ASSERT_TRUE(queue.failure().isEmpty()) << queue.failure().toStdString();
    const QString title = QStringLiteral("report") + suffix;

    QtReportPrinter printer;
    printer.printer().setPrinterName(queue.name());
    ASSERT_TRUE(printer.printer().isValid());
    printer.printer().setDocName(title);
    print(printer, {PrintTarget::Printer, 2, {}});

    // Every job submitted has left the queue once it is idle, and cups-pdf has written its file
    // before its job ends.
    ASSERT_TRUE(pumpEventsUntil([&] { return queue.idle(); }, 120s));
    const QStringList files = jobFiles(title);
    ASSERT_EQ(files.size(), 2) << files.join(' ').toStdString();

    QTemporaryDir dir;
    const QString reference = dir.filePath(QStringLiteral("reference.pdf"));
    QtReportPrinter pdfPrinter;
    print(pdfPrinter, {PrintTarget::PdfFile, 1, reference});
    const QImage expected = renderedPage(reference, dir.filePath(QStringLiteral("reference")));
    ASSERT_FALSE(expected.isNull());
    for (int i = 0; i < files.size(); ++i) {
        const QString stem = dir.filePath(QStringLiteral("job%1").arg(i));
        const QImage job = renderedPage(files[i], stem);
        QFile::remove(files[i]);
        ASSERT_EQ(job.size(), expected.size()) << "one page of the same paper";
        const auto [ink, missing] = inkCompared(expected, job);
        EXPECT_GT(ink, 2000) << "the report has its grid and texts";
        EXPECT_LT(missing, 0.02) << "the job shows all that the PDF of the report shows";
        EXPECT_LT(inkCompared(job, expected).second, 0.02) << "and nothing else";
    }
}
