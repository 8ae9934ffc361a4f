#pragma once

#include "query/QueryForm.h"
#include "query/RecordDisplay.h"
#include "records/TestRecord.h"

#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>

class FoundRecords;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressDialog;
class QPushButton;
struct AppState;
class Prompter;
class RecordQuery;
class RecordSource;

// The query window "查询结果": a record file, up to six query conditions, and a browser over the
// records found. It only reads. While it is open, QueryWindowOpen tells the main window to hand
// scanned barcodes here instead of starting a test. The printing buttons announce what is to be
// printed; whoever prints connects to them.
class frmParaCheck : public QWidget {
    Q_OBJECT
public:
    frmParaCheck(std::unique_ptr<RecordSource> source, AppState& app, Prompter& prompter,
                 QWidget* parent = nullptr);
    ~frmParaCheck() override;

    // Indexed 1 to 6 as the window numbers them.
    QCheckBox* Check(int index) const { return Check_.at(static_cast<size_t>(index)); }
    QLineEdit* TXT(int index) const { return TXT_.at(static_cast<size_t>(index)); }
    QComboBox* CboPass() const { return CboPass_; }
    QLineEdit* txtRoad() const { return txtRoad_; }
    QPushButton* cmdOpen() const { return cmdOpen_; }
    QPushButton* Command2() const { return Command2_; }
    QPushButton* cmdPrint() const { return cmdPrint_; }
    QPushButton* cmdPrintCurrent() const { return cmdPrintCurrent_; }
    QPushButton* cmdCancle() const { return cmdCancle_; }
    QPushButton* CmdNext() const { return CmdNext_; }
    QPushButton* CmdPrevious() const { return CmdPrevious_; }
    QPushButton* cmdExportCsv() const { return cmdExportCsv_; }
    QPushButton* cmdStatistics() const { return cmdStatistics_; }
    QPushButton* cmdHistory() const { return cmdHistory_; }
    QLabel* lbl(int index) const { return lbl_.at(static_cast<size_t>(index)); }
    // lbl1(1) to lbl1(4), the captions of the header values.
    QLabel* lbl1(int index) const { return lbl1_.at(static_cast<size_t>(index)); }
    // Beside the record's position: whether the shown record's seal holds.
    QLabel* lblSeal() const { return lblSeal_; }
    // The eight labels of item row `slot`: lbla(slot) to lblh(slot).
    QLabel* rowLabel(RecordDisplay::RowLabel label, int slot) const;

    // Offers the central database beside record files (cboSource). While it is chosen, txtRoad
    // takes a station name, empty for every station, and cmdOpen connects.
    void addCentralSource(std::unique_ptr<RecordSource> central);
    QComboBox* cboSource() const { return cboSource_; }

    // Runs the query of the ticked conditions (Command2).
    void paracheck();
    // Fills lbl2 to lbl5 and the item rows from the record shown, or empties them.
    void ReflashDisplay();
    // A scanned barcode: only the barcode condition, then the query.
    void takeBarcode(const QString& code);

signals:
    // The yield statistics of the open file are asked for (an empty path without one).
    void statisticsRequested(const QString& path);
    // The history of the shown record's product is asked for: its barcode, else its number.
    void historyRequested(const QString& barcode, const QString& productNo, const QString& path);
    // "打印当前": the record shown, none before a record is found.
    void printCurrentRequested(const std::optional<TestRecord>& record);
    // "打  印": every record of the last lookup, none before one. The browser is shown afresh
    // once the slots have returned; a query meanwhile replaces the browser's records, not these.
    void printAllRequested(const std::shared_ptr<FoundRecords>& found);

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void buildConditions();
    void buildButtons();
    void buildFurtherButtons();
    void requestHistory();
    void buildDisplay();
    void connectControls();
    void tick(int index, bool checked);
    void openFile();
    void chooseSource(int entry);
    void next();
    void previous();
    void printAll();
    void showPass(const QString& what, qint64 total);
    QueryForm form() const;
    void showState();
    void showCurrentRecord();

    AppState& app_;
    RecordQuery* query_ = nullptr;
    QFrame* Frame1_ = nullptr;
    QLineEdit* txtRoad_ = nullptr;
    QPushButton* cmdOpen_ = nullptr;
    std::array<QCheckBox*, QueryForm::kBoxes + 1> Check_{};
    std::array<QLineEdit*, QueryForm::kBoxes + 1> TXT_{};
    QComboBox* CboPass_ = nullptr;
    QPushButton* Command2_ = nullptr;
    QPushButton* cmdPrint_ = nullptr;
    QPushButton* cmdPrintCurrent_ = nullptr;
    QPushButton* cmdCancle_ = nullptr;
    QPushButton* CmdNext_ = nullptr;
    QPushButton* CmdPrevious_ = nullptr;
    QPushButton* cmdExportCsv_ = nullptr;
    QPushButton* cmdStatistics_ = nullptr;
    QPushButton* cmdHistory_ = nullptr;
    // lbl2 to lbl7 by their numbers; 0 and 1 are unused.
    std::array<QLabel*, 8> lbl_{};
    std::array<QLabel*, 5> lbl1_{};
    QLabel* lblSeal_ = nullptr;
    std::array<std::array<QLabel*, kSlotCount>, RecordDisplay::kRowLabels> rows_{};
    QComboBox* cboSource_ = nullptr;
    // The progress of the pass under way, with its cancel button.
    QPointer<QProgressDialog> pass_;
    // The source not in use while the other is chosen.
    std::shared_ptr<RecordSource> otherSource_;
    bool centralChosen_ = false;
};
