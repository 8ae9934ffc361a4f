/*
 * Declares the parameter window, which binds its controls to a ParameterGroups and reports through
 * a Prompter. The accessors reach each control by slot number n from 1, and each keypad key by its
 * key id. SlotRow groups one slot's controls. CurrentField_ and lastSelection_ carry the keypad's
 * target from focus events to key presses, and centred_ limits centring to the first show.
 */
#pragma once

#include "params/ParameterField.h"
#include "params/ParameterGroup.h"

#include <QWidget>
#include <array>

class ParameterGroups;
class Prompter;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The parameter window "测试参数设定": picks a group, shows and edits its six slots with the
// keypad or the keyboard, and confirms or cancels. The work is done by ParameterGroups; the
// window binds the controls to it.
class frmparaset : public QWidget {
    Q_OBJECT
public:
    // There are ten digit keys, the point key (id 10) and the clear key (id 11).
    static constexpr int kKeypadKeys = 12;

    frmparaset(ParameterGroups& groups, Prompter& prompter, QWidget* parent = nullptr);

    QComboBox* cboGroup() const { return cboGroup_; }
    QComboBox* cboFrequ() const { return cboFrequ_; }
    QComboBox* cboGoon() const { return cboGoon_; }
    // Slot controls, n = 1 to 6.
    QComboBox* cboTerm(int n) const { return row(n).cboTerm; }
    QComboBox* cboExt(int n) const { return row(n).cboExt; }
    QLineEdit* txtExport(int n) const { return row(n).txtExport; }
    QLineEdit* txtOver(int n) const { return row(n).txtOver; }
    QLineEdit* txtExt(int n) const { return row(n).txtExt; }
    QLineEdit* txtTime(int n) const { return row(n).txtTime; }
    QLabel* lblExport(int n) const { return row(n).lblExport; }
    QLabel* lblOver(int n) const { return row(n).lblOver; }
    QLabel* lblExt(int n) const { return row(n).lblExt; }
    QPushButton* cmdSave() const { return cmdSave_; }
    QPushButton* cmdCancle() const { return cmdCancle_; }
    // k is the key id, not the key's place on the keypad.
    QPushButton* cmdkey(int k) const { return cmdkey_.at(static_cast<size_t>(k)); }
    // The field the keypad writes into, 1 to 24.
    int CurrentField() const { return CurrentField_; }

signals:
    // The window has closed, by either button or by its close box.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // One slot's controls. cboExt and txtExt occupy the same place, and at most one of them is
    // visible.
    struct SlotRow {
        QComboBox* cboTerm = nullptr;
        QLineEdit* txtExport = nullptr;
        QLabel* lblExport = nullptr;
        QLineEdit* txtOver = nullptr;
        QLabel* lblOver = nullptr;
        QComboBox* cboExt = nullptr;
        QLineEdit* txtExt = nullptr;
        QLabel* lblExt = nullptr;
        QLineEdit* txtTime = nullptr;
    };
    // A selection saved when a field loses focus; a length of 0 means only the cursor position at
    // start.
    struct Selection {
        int start = 0;
        int length = 0;
    };

    // n is 1-based; at() throws std::out_of_range for n outside 1 to kSlotCount.
    const SlotRow& row(int n) const { return rows_.at(static_cast<size_t>(n - 1)); }
    void buildSettingsArea();
    void buildSlotRow(QWidget* area, int n);
    void buildButtons();
    void buildKeypad();
    QLineEdit* makeField(QWidget* area, const QString& name, QRect twips, ParameterField field);
    QComboBox* makeList(QWidget* area, const QString& name, QRect twips);
    void fillLists();

    void loadActiveGroup();
    void showGroup(const ParameterGroup& group);
    void applyKind(int n);
    void groupChosen(int index);
    ParameterGroup groupOnScreen() const;

    void confirm();
    void cancel();
    void selectFailingField(ParameterField field, int slot);

    void keypadPressed(int k);
    QLineEdit* field(ParameterField field, int slot) const;
    bool isParameterField(QObject* object, ParameterField* field, int* slot) const;

    // Both are held by reference, so the group store and the prompter must outlive the window.
    ParameterGroups& groups_;
    Prompter& prompter_;
    QComboBox* cboGroup_ = nullptr;
    QComboBox* cboFrequ_ = nullptr;
    QComboBox* cboGoon_ = nullptr;
    std::array<SlotRow, kSlotCount> rows_{};
    QPushButton* cmdSave_ = nullptr;
    QPushButton* cmdCancle_ = nullptr;
    std::array<QPushButton*, kKeypadKeys> cmdkey_{};
    // Starts at 1, so the keypad has a target before any field has had the focus.
    int CurrentField_ = 1;
    Selection lastSelection_;
    bool centred_ = false;
};
