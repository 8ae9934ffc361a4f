#pragma once

#include "transfer/FtpSettingsEditor.h"

#include <QWidget>
#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class Prompter;

// The FTP settings window "FTP设定": remote transfer on or off, automatic or manual sending,
// the server's address, port, log-in and home directory, and encrypted transfer. The boxes open
// locked; "更改设置" unlocks them. Built anew for each opening.
class frmFTP : public QWidget {
    Q_OBJECT
public:
    // Address, port, user, password and home directory, then the CA file of encrypted transfer.
    static constexpr int kBoxes = 6;

    frmFTP(FtpSettingsEditor& editor, Prompter& prompter, QWidget* parent = nullptr);

    QRadioButton* optFTPon() const { return optFTPon_; }
    QRadioButton* optFTPoff() const { return optFTPoff_; }
    QRadioButton* optAutoSend() const { return optAutoSend_; }
    QRadioButton* optManuSend() const { return optManuSend_; }
    QPushButton* cmdChgSet() const { return cmdChgSet_; }
    QPushButton* CmdSure() const { return CmdSure_; }
    QPushButton* CmdCalce() const { return CmdCalce_; }
    QLineEdit* txtFTPaddress() const { return box(0); }
    QLineEdit* txtFTPport() const { return box(1); }
    QLineEdit* txtUserID() const { return box(2); }
    QLineEdit* txtPassWord() const { return box(3); }
    QLineEdit* txtFTPpath() const { return box(4); }
    QLineEdit* txtCAfile() const { return box(5); }
    QCheckBox* chkFTPS() const { return chkFTPS_; }

signals:
    // CmdSure stored the settings (or tried to, and told the operator); the window then closes.
    void confirmed(const FtpConfirmation& confirmation);

private:
    QLineEdit* box(int index) const { return boxes_.at(static_cast<size_t>(index)); }
    void buildSwitch();
    void buildPanel();
    void buildButtons();
    void connectControls();
    void showSettings(const FtpSettings& settings);
    void applyTransferOn();
    void applyTransferOff();
    void setLocked(bool locked);
    void toggleLock();
    FtpSettings edited() const;
    void confirm();

    FtpSettingsEditor& editor_;
    Prompter& prompter_;
    QWidget* Frame1_ = nullptr;
    QRadioButton* optFTPon_ = nullptr;
    QRadioButton* optFTPoff_ = nullptr;
    QRadioButton* optAutoSend_ = nullptr;
    QRadioButton* optManuSend_ = nullptr;
    QPushButton* cmdChgSet_ = nullptr;
    QPushButton* CmdSure_ = nullptr;
    QPushButton* CmdCalce_ = nullptr;
    QCheckBox* chkFTPS_ = nullptr;
    std::array<QLineEdit*, kBoxes> boxes_{};
};
