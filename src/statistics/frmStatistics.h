#pragma once

#include "statistics/StatisticsScope.h"
#include "statistics/YieldFigures.h"

#include <QWidget>
#include <optional>
#include <vector>

class QBarSet;
class QChartView;
class QDateEdit;
class QLineEdit;
class QCategoryAxis;
class QLineSeries;
class QScatterSeries;
class QValueAxis;
class QProgressBar;
class QPushButton;
class QTableWidget;
class AppError;
class Prompter;
class StatisticsRun;

// The window "统计分析": the yield figures of one record file for a date range and, optionally,
// a product and a line, as a table beside two charts (pass rate per day or hour as a line,
// failures by item kind as bars); the charts export as PNG, the figures as CSV.
class frmStatistics : public QWidget {
    Q_OBJECT
public:
    frmStatistics(const QString& password, Prompter& prompter, QWidget* parent = nullptr);
    ~frmStatistics() override;

    // The record file counted by the next run; shown in txtFile. Figures of another file, or of
    // other filters, are never shown: changing either takes them away, and stops a run.
    void setPath(const QString& path);

    QLineEdit* txtFile() const { return txtFile_; }
    QDateEdit* dtpFirst() const { return dtpFirst_; }
    QDateEdit* dtpLast() const { return dtpLast_; }
    QLineEdit* txtProductName() const { return txtProductName_; }
    QLineEdit* txtProductType() const { return txtProductType_; }
    QLineEdit* txtLineNo() const { return txtLineNo_; }
    QPushButton* cmdRun() const { return cmdRun_; }
    QPushButton* cmdStop() const { return cmdStop_; }
    QPushButton* cmdExportPng() const { return cmdExportPng_; }
    QPushButton* cmdExportCsv() const { return cmdExportCsv_; }
    QProgressBar* prgRun() const { return prgRun_; }
    // The totals and the periods.
    QTableWidget* tblFigures() const { return tblFigures_; }
    // The failures by item kind, below them.
    QTableWidget* tblFailures() const { return tblFailures_; }
    // The pass rate of each period with tests, at the period's place on the axis.
    QScatterSeries* passRateSeries() const { return passRate_; }
    // The lines through runs of periods with tests.
    const std::vector<QLineSeries*>& passRateLines() const { return rateLines_; }
    QBarSet* failureBars() const { return failures_; }
    StatisticsRun& run() const { return *run_; }

private:
    QWidget* buildFileRow();
    QWidget* buildScopeRow();
    QWidget* buildButtonRow();
    QWidget* buildCharts();
    void chooseFile();
    void start();
    StatisticsScope scope() const;
    void showRunning(bool running);
    void showStage(int stage);
    void showFigures(const YieldFigures& figures);
    void showTable(const YieldFigures& figures);
    void showPassRate(const YieldFigures& figures);
    void showPeriodLabels(const YieldFigures& figures);
    void showFailures(const YieldFigures& figures);
    void showFailure(const AppError& error);
    void fitTableWidth();
    // A round step (1, 2 or 5 times a power of ten) that counts up to `most` in a few ticks.
    static qint64 countStep(qint64 most);
    void forgetFigures();
    void exportPng();
    void exportCsv();

    Prompter& prompter_;
    StatisticsRun* run_ = nullptr;
    QString path_;
    std::optional<YieldFigures> figures_;
    QLineEdit* txtFile_ = nullptr;
    QPushButton* cmdOpen_ = nullptr;
    QDateEdit* dtpFirst_ = nullptr;
    QDateEdit* dtpLast_ = nullptr;
    QLineEdit* txtProductName_ = nullptr;
    QLineEdit* txtProductType_ = nullptr;
    QLineEdit* txtLineNo_ = nullptr;
    QPushButton* cmdRun_ = nullptr;
    QPushButton* cmdStop_ = nullptr;
    QPushButton* cmdExportPng_ = nullptr;
    QPushButton* cmdExportCsv_ = nullptr;
    QPushButton* cmdClose_ = nullptr;
    QProgressBar* prgRun_ = nullptr;
    QTableWidget* tblFigures_ = nullptr;
    QTableWidget* tblFailures_ = nullptr;
    QWidget* charts_ = nullptr;
    QChartView* chvPassRate_ = nullptr;
    QChartView* chvFailures_ = nullptr;
    QScatterSeries* passRate_ = nullptr;
    std::vector<QLineSeries*> rateLines_;
    QCategoryAxis* periodAxis_ = nullptr;
    QValueAxis* rateAxis_ = nullptr;
    QBarSet* failures_ = nullptr;
};
