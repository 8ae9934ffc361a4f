#pragma once

#include "testinfo/TestInfoForm.h"

#include <QWidget>
#include <array>

class Keypad;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
struct AppState;
class ProductNumbering;
class Prompter;
class SoftSet;
class TestInfoPorts;

// The test-information window "测试信息设定": company, product, order and operator data, the
// tester and scanner ports, the start mode and automatic numbering. It is built anew for each
// opening, closes both serial lines while it is open and reopens them when it closes.
class frmSystem : public QWidget {
    Q_OBJECT
public:
    frmSystem(SoftSet& softSet, AppState& app, ProductNumbering& numbering, TestInfoPorts& ports,
              Prompter& prompter, QWidget* parent = nullptr);

    QLineEdit* Txtsystem(int index) const { return Txtsystem_.at(static_cast<size_t>(index)); }
    QComboBox* cboTestport() const { return cboTestport_; }
    QComboBox* cboBaudrate() const { return cboBaudrate_; }
    QComboBox* cboBarCom() const { return cboBarCom_; }
    QCheckBox* chkBarCode() const { return chkBarCode_; }
    QRadioButton* optType(int index) const { return optType_.at(static_cast<size_t>(index)); }
    QRadioButton* optAutoAdd1() const { return optAutoAdd1_; }
    QRadioButton* optAutoAdd2() const { return optAutoAdd2_; }
    QRadioButton* Opt(int way) const { return Opt_.at(static_cast<size_t>(way)); }
    QPushButton* cmdSave() const { return cmdSave_; }
    QPushButton* cmdCancle() const { return cmdCancle_; }
    QPushButton* cmdkey(int index) const;
    int CurrentField() const { return CurrentField_; }

signals:
    // Confirmed with a start mode chosen (1 to 3).
    void startWayChanged(int STARTway);
    // The settings are stored; the main window shows them.
    void informationStored();
    // The window is closing, for whatever reason; the lines are reopened right after.
    void closing();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildFields(QWidget* area);
    void buildPortRows(QWidget* area);
    void buildOptions(QWidget* area);
    void buildButtons();
    void connectControls();
    void loadSettings();
    void showForm(const TestInfoForm& form);
    void fillPortLists(const TestInfoForm& form);
    void showScanner(const TestInfoForm& form);
    void rebuildScannerPorts();
    void applyScannerTick(bool ticked);
    void applyInterface();
    TestInfoForm currentForm() const;
    void confirm();
    void pressKey(int index);

    SoftSet& softSet_;
    AppState& app_;
    ProductNumbering& numbering_;
    TestInfoPorts& ports_;
    Prompter& prompter_;

    std::array<QLineEdit*, TestInfoForm::kFields + 1> Txtsystem_{};
    std::array<QLabel*, TestInfoForm::kFields + 1> lbl_{};
    QComboBox* cboTestport_ = nullptr;
    QComboBox* cboBaudrate_ = nullptr;
    QComboBox* cboBarCom_ = nullptr;
    QCheckBox* chkBarCode_ = nullptr;
    std::array<QRadioButton*, 2> optType_{};
    QRadioButton* optAutoAdd1_ = nullptr;
    QRadioButton* optAutoAdd2_ = nullptr;
    // Opt(1) to Opt(3); index 0 is unused.
    std::array<QRadioButton*, 4> Opt_{};
    QPushButton* cmdSave_ = nullptr;
    QPushButton* cmdCancle_ = nullptr;
    Keypad* keypad_ = nullptr;
    int CurrentField_ = 1;
    // The scanner interface from opening to closing: what the lines are reopened with.
    int scannersType_ = 0;
    bool closed_ = false;
};
