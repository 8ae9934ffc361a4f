#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <vector>

// Runs workbook appends off the window thread, one after another in the order asked, so the
// poll tick keeps reading the tester while a large workbook is written. Busy from the first
// request until the last one has finished; a failure is announced with a short text, and so is
// a workbook that a spreadsheet program holds open (once, until that program has closed it).
class WorkbookExporter : public QObject {
    Q_OBJECT
public:
    explicit WorkbookExporter(QString templatePath, QObject* parent = nullptr);
    // Waits for the appends still under way: a row asked for is never dropped at exit.
    ~WorkbookExporter() override;

    // `ExportToExcel` for the record database at `databasePath`.
    void ExportToExcel(const QString& databasePath, std::vector<QString> cells);
    bool ExportBusy() const { return running_ > 0; }
    // Blocks until every append asked for has finished (used at exit and by tests).
    void waitForIdle();

signals:
    void busyChanged(bool busy);
    void exported(const QString& workbookPath, quint32 row);
    void failed(const QString& description);
    // The row went in, but may be lost when the spreadsheet program that has the workbook open
    // saves its copy; the record itself is safe in the database.
    void openElsewhere(const QString& text);

private:
    void noteOpenElsewhere(const QString& workbookPath, bool open);
    void finished();

    QString templatePath_;
    // Workbooks whose operator has been told they are open elsewhere; touched on this object's
    // thread only.
    QSet<QString> toldOpen_;
    QThreadPool pool_;
    int running_ = 0;
};
