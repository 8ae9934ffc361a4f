#pragma once

#include "platform/OrderedJobRunner.h"
#include "records/EndOfTestStep.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <optional>
#include <vector>

// Appends finished tests to the workbook beside their record database. The append is a step of
// the end-of-test pipeline, taken after the test's record and only once it is stored, so the
// poll keeps reading the tester while a large workbook is written; its outcome is told here, on
// the window thread. Busy while the worker has work. The workbook follows its database: the records
// it missed, after a stop or a failed append, are appended before the next one. A failure is
// announced with a short text, and so is a workbook that a spreadsheet program holds open (once,
// until that program has closed it), and so are records appended late.
class WorkbookExporter : public QObject, public EndOfTestStep {
    Q_OBJECT
public:
    WorkbookExporter(QString templatePath, OrderedJobRunner& worker, QObject* parent = nullptr);

    // `ExportToExcel` for the record database at `databasePath`, made on the window thread: the
    // step to run on the worker, which gives back its outcome.
    // The workbook first takes the records of the database it missed (after a stop or a failed
    // export), then the row of the record just stored.
    OrderedJobRunner::Job ExportToExcel(const QString& databasePath, std::vector<QString> cells);
    bool ExportBusy() const { return worker_.busy(); }

    QString stepName() const override;
    Work forTest(const FinishedTest& test) override;
    // Appends the records of the database that the workbook misses, for when the database is
    // taken into use.
    CatchUp forCatchUp(const QString& recordFile) override;

signals:
    void busyChanged(bool busy);
    void exported(const QString& workbookPath, quint32 row);
    void failed(const QString& description);
    // Records the workbook missed were appended, or could not be, since its last row is none of
    // the database's.
    void caughtUp(const QString& text);
    // The row went in, but may be lost when the spreadsheet program that has the workbook open
    // saves its copy; the record itself is safe in the database.
    void openElsewhere(const QString& text);

private:
    OrderedJobRunner::Job catchUpJob(const QString& databasePath,
                                     std::optional<std::vector<QString>> newest);
    void tellCaughtUp(const QString& workbookPath, int olderRows, bool unplaced);
    void noteOpenElsewhere(const QString& workbookPath, bool open);

    QString templatePath_;
    OrderedJobRunner& worker_;
    // Workbooks whose operator has been told they are open elsewhere; touched on this object's
    // thread only.
    QSet<QString> toldOpen_;
};
