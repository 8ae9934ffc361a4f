/*
 * Builds the jobs that append to the workbook. The work runs on the `OrderedJobRunner` worker, and
 * the outcome is reported on the window thread. `catchUpJob` captures its inputs by value and runs
 * `WorkbookCatchUp`, catching its errors. It returns a closure that the runner runs back on this
 * object's thread to emit `openElsewhere`, `caughtUp`, `failed` or `exported`. `forTest` and
 * `forCatchUp` wrap that job as end-of-test pipeline steps. `toldOpen_` keeps the open-elsewhere
 * warning from repeating.
 */
#include "records/WorkbookExporter.h"

#include "common/AppError.h"
#include "records/FinishedTest.h"
#include "records/WorkbookCatchUp.h"
#include "records/WorkbookRow.h"
#include "xlsx/Workbook.h"

#include <QFileInfo>
#include <QPointer>

WorkbookExporter::WorkbookExporter(QString templatePath, OrderedJobRunner& worker, QObject* parent)
    : QObject(parent), templatePath_(std::move(templatePath)), worker_(worker) {
    // The exporter's busy state is the worker's, forwarded as-is.
    connect(&worker_, &OrderedJobRunner::busyChanged, this, &WorkbookExporter::busyChanged);
}

// The rows the workbook missed go in first, so that the workbook keeps the record file's order.
OrderedJobRunner::Job WorkbookExporter::ExportToExcel(const QString& databasePath,
                                                      std::vector<QString> cells) {
    return catchUpJob(databasePath, std::move(cells));
}

QString WorkbookExporter::stepName() const {
    return QStringLiteral("Excel导出");
}

// A row without its record would tell of a test that was never kept.
EndOfTestStep::Work WorkbookExporter::forTest(const FinishedTest& test) {
    // A test without a record file gets no Excel step.
    if (test.recordFile.isEmpty()) {
        return {};
    }
    // The cells are taken from the record now, on the window thread. The job runs only if the
    // pipeline marked the record as stored; otherwise the step yields an empty Outcome.
    return [job = ExportToExcel(test.recordFile, WorkbookRow::cells(test.record))](
               FinishedTest& finished) { return finished.stored ? job() : Outcome(); };
}

// A record file that is not there (a share not mounted yet) has nothing to catch up with; its
// own opening tells the operator, and the next append catches up once it is back.
EndOfTestStep::CatchUp WorkbookExporter::forCatchUp(const QString& recordFile) {
    if (recordFile.isEmpty()) {
        return {};
    }
    return [job = catchUpJob(recordFile, std::nullopt), recordFile] {
        // Checked when the step runs rather than when it is made, so a share mounted in between is
        // caught up.
        return QFileInfo::exists(recordFile) ? job() : Outcome();
    };
}

OrderedJobRunner::Job WorkbookExporter::catchUpJob(const QString& databasePath,
                                                   std::optional<std::vector<QString>> newest) {
    // The outcome closure can run after this exporter is gone; the QPointer turns it into a no-op
    // then.
    const QPointer<WorkbookExporter> self(this);
    return [self, templatePath = templatePath_, databasePath,
            workbook = Workbook::pathBeside(databasePath),
            newest = std::move(newest)]() -> OrderedJobRunner::Outcome {
        QString failure;
        WorkbookCatchUp::Result result;
        // Checked before the append, so the warning reflects the state the new rows were written
        // into.
        const bool open = Workbook::openElsewhere(workbook);
        try {
            result = WorkbookCatchUp(databasePath, workbook, templatePath).run(newest);
        } catch (const AppError& error) {
            // After an exception, `result` keeps its defaults, so nothing counts as appended for
            // this run.
            failure = error.description();
        } catch (const std::exception& error) {
            failure = QString::fromLocal8Bit(error.what());
        }
        // The newest row is not a late record. For example, 4 rows appended with a newest row
        // means 3 older ones. A failed export gives -1, which is not reported.
        const int olderRows = result.appended - (newest ? 1 : 0);
        return [self, workbook, result, olderRows, failure, open, exporting = newest.has_value()] {
            if (!self) {
                return;
            }
            self->noteOpenElsewhere(workbook, open);
            self->tellCaughtUp(workbook, olderRows, result.unplaced);
            if (!failure.isEmpty()) {
                // The prefix tells whether a test's own export failed or only a catch-up.
                emit self->failed((exporting ? QStringLiteral("Excel导出失败：")
                                             : QStringLiteral("Excel文件补写失败：")) +
                                  failure);
            } else if (result.appended > 0) {
                emit self->exported(workbook, result.lastRow);
            }
        };
    };
}

void WorkbookExporter::tellCaughtUp(const QString& workbookPath, int olderRows, bool unplaced) {
    const QString name = QFileInfo(workbookPath).fileName();
    // Zero or negative counts are not reported.
    if (olderRows > 0) {
        emit caughtUp(
            QStringLiteral("Excel文件“%1”补写了 %2 条它缺少的测试记录。").arg(name).arg(olderRows));
    }
    if (unplaced) {
        emit caughtUp(QStringLiteral("Excel文件“%1”的最后一行不是记录文件中的记录，"
                                     "它缺少的记录没有补写。")
                          .arg(name));
    }
}

void WorkbookExporter::noteOpenElsewhere(const QString& workbookPath, bool open) {
    if (!open) {
        // Once closed, the workbook is forgotten, so opening it again warns once more.
        toldOpen_.remove(workbookPath);
    } else if (!toldOpen_.contains(workbookPath)) {
        toldOpen_.insert(workbookPath);
        emit openElsewhere(QStringLiteral("Excel文件“%1”已被其他程序打开，请关闭它，"
                                          "否则新记录可能在其保存时丢失！")
                               .arg(QFileInfo(workbookPath).fileName()));
    }
}
