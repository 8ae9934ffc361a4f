#pragma once

#include "platform/OrderedJobRunner.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <vector>

// Appends finished tests to the workbook beside their record database. The append is a step of
// the end-of-test worker, taken after the test's record, so the poll keeps reading the tester
// while a large workbook is written; its outcome is told here, on the window thread. Busy while
// the worker has work. A failure is announced with a short text, and so is a workbook that a
// spreadsheet program holds open (once, until that program has closed it).
class WorkbookExporter : public QObject {
    Q_OBJECT
public:
    WorkbookExporter(QString templatePath, OrderedJobRunner& worker, QObject* parent = nullptr);

    // `ExportToExcel` for the record database at `databasePath`, made on the window thread: the
    // step to run on the worker, which gives back its outcome.
    OrderedJobRunner::Job ExportToExcel(const QString& databasePath, std::vector<QString> cells);
    bool ExportBusy() const { return worker_.busy(); }

signals:
    void busyChanged(bool busy);
    void exported(const QString& workbookPath, quint32 row);
    void failed(const QString& description);
    // The row went in, but may be lost when the spreadsheet program that has the workbook open
    // saves its copy; the record itself is safe in the database.
    void openElsewhere(const QString& text);

private:
    void noteOpenElsewhere(const QString& workbookPath, bool open);

    QString templatePath_;
    OrderedJobRunner& worker_;
    // Workbooks whose operator has been told they are open elsewhere; touched on this object's
    // thread only.
    QSet<QString> toldOpen_;
};
