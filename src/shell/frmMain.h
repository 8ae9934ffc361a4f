#pragma once

#include "shell/FormScaler.h"

#include <QList>
#include <QWidget>
#include <array>
#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;

// The main window "安全性能综合测试仪": result lines, start and stop, the information panel, the
// button panel and the parameter summary. It shows state and forwards the operator's actions;
// the work is done by the objects that the start-up wires to it.
class frmMain : public QWidget {
    Q_OBJECT
public:
    static constexpr int kResultLines = 6;
    static constexpr int kSummaryLines = 7;
    static constexpr int kNoteFields = 14;

    explicit frmMain(QWidget* parent = nullptr);

    QLabel* lblResult(int index) const { return lblResult_.at(static_cast<size_t>(index)); }
    QLabel* lblparadis(int index) const { return lblparadis_.at(static_cast<size_t>(index)); }
    // Value fields 1 to 13; index 10 is the barcode box and has no label.
    QLabel* lblNote(int index) const { return lblNote_.at(static_cast<size_t>(index)); }
    QLineEdit* txtNote10() const { return txtNote10_; }

    QPushButton* cmdGo() const { return cmdGo_; }
    QPushButton* cmdStop() const { return cmdStop_; }
    QPushButton* cmdHelp() const { return cmdHelp_; }
    QPushButton* cmdparaset() const { return cmdparaset_; }
    QPushButton* cmdsystem() const { return cmdsystem_; }
    QPushButton* CmdCheck() const { return CmdCheck_; }
    QPushButton* cmdSave() const { return cmdSave_; }
    QPushButton* cmdSaveSet() const { return cmdSaveSet_; }
    QPushButton* cmdPrint() const { return cmdPrint_; }
    QPushButton* CmdFTP() const { return CmdFTP_; }
    QPushButton* CmdSend() const { return CmdSend_; }
    QPushButton* cmdDataBase() const { return cmdDataBase_; }
    QPushButton* cmdStatistics() const { return cmdStatistics_; }
    QPushButton* cmdCentral() const { return cmdCentral_; }
    // How the sending to the central database stands, in one line.
    QLabel* lblCentral() const { return lblCentral_; }
    // How the serial lines to the tester and to the scanner stand, one line each.
    QLabel* lblTesterLine() const { return lblTesterLine_; }
    QLabel* lblScannerLine() const { return lblScannerLine_; }
    // The number the next product gets, while it is not yet the number on display.
    QLabel* lblNextNo() const { return lblNextNo_; }
    void showNextProductNo(const QString& number);

    // Value field `index` of the information panel; 10 is the barcode box. A value wider than
    // its field shows its whole text as the field's tooltip.
    void showNote(int index, const QString& text);
    void setResultLine(int slot, const QString& text, std::uint32_t bgr);
    // A line's state in words; a line that is down stands out, and a tester line that is down
    // greys "启动".
    void showLineState(QLabel* label, const QString& text, bool down);
    void clearResultLines();
    void focusBarcode();

    void MinimizeWindow();
    void ToggleMaximize();
    // Records the designed geometry of every control; the constructor does it once, built.
    void ResizeInit();
    // Lays the controls out for the window's present size; every resize does it.
    void ResizeForm();
    // Closes the window without asking again: the exit procedure has already asked.
    void closeForGood();

signals:
    // The operator asked to close the window; the exit procedure decides.
    void closeRequested();
    void activated();
    void barcodeEnterPressed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildResultArea();
    void buildStartStop();
    void buildLineStates();
    void buildInformationPanel();
    void buildButtonPanel();
    void buildSummaryPanel();
    void fitCaptions();
    void showWholeValue(QLabel* value);
    QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption,
                            double points, std::uint32_t bgr, QRect twips);

    std::array<QLabel*, kResultLines> lblResult_{};
    std::array<QLabel*, kSummaryLines> lblparadis_{};
    std::array<QLabel*, kNoteFields> lblNote_{};
    QList<QLabel*> lblCaptions_;
    QLineEdit* txtNote10_ = nullptr;
    QPushButton* cmdGo_ = nullptr;
    QPushButton* cmdStop_ = nullptr;
    QPushButton* cmdHelp_ = nullptr;
    QPushButton* cmdparaset_ = nullptr;
    QPushButton* cmdsystem_ = nullptr;
    QPushButton* CmdCheck_ = nullptr;
    QPushButton* cmdSave_ = nullptr;
    QPushButton* cmdSaveSet_ = nullptr;
    QPushButton* cmdPrint_ = nullptr;
    QPushButton* CmdFTP_ = nullptr;
    QPushButton* CmdSend_ = nullptr;
    QPushButton* cmdDataBase_ = nullptr;
    QPushButton* cmdStatistics_ = nullptr;
    QPushButton* cmdCentral_ = nullptr;
    QLabel* lblCentral_ = nullptr;
    QLabel* lblTesterLine_ = nullptr;
    QLabel* lblNextNo_ = nullptr;
    QLabel* lblScannerLine_ = nullptr;
    bool closeApproved_ = false;
    FormScaler scaler_;
};
