#pragma once

#include <QObject>
#include <QString>
#include <QThreadPool>
#include <vector>

// Runs workbook appends off the window thread, one after another in the order asked, so the
// poll tick keeps reading the tester while a large workbook is written. Busy from the first
// request until the last one has finished; a failure is announced with a short text.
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

private:
    void finished();

    QString templatePath_;
    QThreadPool pool_;
    int running_ = 0;
};
