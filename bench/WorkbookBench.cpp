// Cost of one workbook append at several sheet sizes, and of the whole end-of-test work (record
// write plus export, on the end-of-test worker) on a 100,000-row workbook, with the poll tick's
// delay while it runs.
//   build/bin/workbook_bench [work folder]
// The workbooks are grown by the program's own append; the first append after copying the
// template rewrites the sheet once, the rest append in place.

#include "common/AppState.h"
#include "common/ShippedFiles.h"
#include "platform/OrderedJobRunner.h"
#include "records/EndOfTestPipeline.h"
#include "records/RecordFileStore.h"
#include "records/RecordSaving.h"
#include "records/TestRecord.h"
#include "records/WorkbookExporter.h"
#include "records/WorkbookRow.h"
#include "settings/CIniFile.h"
#include "support/RecordingPrompter.h"
#include "xlsx/Workbook.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {
TestRecord sampleTest(int n) {
    TestRecord test;
    int field = 0;
    for (QString* text : {&test.corporation, &test.corporationNo, &test.productName,
                          &test.productNo, &test.productType, &test.lineNo, &test.testName,
                          &test.productBarcode, &test.orderNo, &test.checkNo, &test.blockNum}) {
        *text = QStringLiteral("字段%1-%2").arg(++field).arg(n);
    }
    test.testDate = QStringLiteral("20240102");
    test.testTime = QStringLiteral("09:05:07");
    for (int s = 0; s < 6; ++s) {
        TestRecord::Item& item = test.items[static_cast<size_t>(s)];
        item.kind = s + 1;
        item.output = QStringLiteral("1500V");
        item.measured = QStringLiteral("%1mA").arg(n % 1000);
        item.passed = true;
    }
    return test;
}

// Grows the workbook to `rows` data rows, then times single appends (median of `samples`).
double medianAppendMs(const QString& workbook, const QString& templ, int rows, int samples) {
    for (int n = 0; n < rows; ++n) {
        Workbook::appendRow(workbook, templ, WorkbookRow::cells(sampleTest(n)));
    }
    std::vector<double> times;
    for (int i = 0; i < samples; ++i) {
        QElapsedTimer timer;
        timer.start();
        Workbook::appendRow(workbook, templ, WorkbookRow::cells(sampleTest(i)));
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir scratch;
    const QDir work(argc > 1 ? QString::fromLocal8Bit(argv[1]) : scratch.path());
    const QString shipped = ShippedFiles::folderFor(QCoreApplication::applicationDirPath());
    const QString templ = shipped + QStringLiteral("/record.xlsx");

    double at1000 = 0;
    int grown = 0;
    const QString workbook = work.filePath(QStringLiteral("bench.xlsx"));
    QFile::remove(workbook);
    for (const int rows : {1000, 10000, 100000}) {
        const double ms = medianAppendMs(workbook, templ, rows - grown, 21);
        grown = rows + 21;
        if (rows == 1000) {
            at1000 = ms;
        }
        std::printf("append at %6d rows: %7.3f ms (%.2fx the cost at 1,000)  file %lld bytes\n",
                    rows, ms, ms / at1000, static_cast<long long>(QFile(workbook).size()));
    }

    // The whole end of a test as the program hands it over with autosave on: the end-of-test
    // worker stores the record durably and appends the workbook row; the window thread is free
    // again once the test is handed over.
    const QString database = work.filePath(QStringLiteral("bench.mdb"));
    QFile::remove(database);
    QFile::rename(workbook, Workbook::pathBeside(database));
    AppState state;
    state.AppDir = work.path() + QLatin1Char('/');
    QFile::remove(state.AppDir + QStringLiteral("record.mdb"));
    QFile::copy(shipped + QStringLiteral("/record.mdb"),
                state.AppDir + QStringLiteral("record.mdb"));
    CIniFile ini;
    ini.SpecifyIni(state.configIniPath());
    ini.WriteString(QStringLiteral("system"), QStringLiteral("autosave"), QStringLiteral("1"));
    ini.WriteString(QStringLiteral("system"), QStringLiteral("savepath"), database);
    RecordingPrompter prompter;
    OrderedJobRunner worker;
    EndOfTestPipeline pipeline(worker);
    WorkbookExporter exporter(templ, worker);
    RecordSaving saving(state, prompter, pipeline, worker, std::make_shared<RecordFileStore>());
    pipeline.setSteps({&saving, &exporter});
    saving.loadsave();
    QStringList failures;
    QObject::connect(&saving, &RecordSaving::failed,
                     [&](const QString& text) { failures << text; });
    QObject::connect(&exporter, &WorkbookExporter::failed,
                     [&](const QString& text) { failures << text; });
    std::vector<double> windowMs;
    std::vector<double> totalMs;
    qint64 worstTickGap = 0;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer timer;
        timer.start();
        saving.testEnded(sampleTest(i));
        windowMs.push_back(timer.nsecsElapsed() / 1e6);
        // A 20 ms poll timer keeps firing while the worker stores and exports.
        QElapsedTimer sinceTick;
        sinceTick.start();
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tick, &QTimer::timeout,
                         [&] { worstTickGap = std::max(worstTickGap, sinceTick.restart()); });
        tick.start(20);
        while (worker.busy()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        tick.stop();
        totalMs.push_back(timer.nsecsElapsed() / 1e6);
    }
    if (!failures.isEmpty()) {
        std::printf("failures: %s\n", qPrintable(failures.join(QLatin1Char('\n'))));
    }
    std::sort(windowMs.begin(), windowMs.end());
    std::sort(totalMs.begin(), totalMs.end());
    std::printf("end of test at 100,000 rows: window thread %.3f ms, until stored and exported "
                "%.3f ms (medians of 20); longest poll gap meanwhile %lld ms\n",
                windowMs[10], totalMs[10], static_cast<long long>(worstTickGap));
    return 0;
}
