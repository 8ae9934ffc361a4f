#pragma once

#include "central/CentralConnectionTest.h"
#include "central/CentralSettings.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <array>

class Prompter;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The central database settings window "中心数据库设定": the fields of config.ini section
// "central", a connection test that runs off the window thread, and storing with the password
// sealed.
class frmCentral : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFields = 6;

    // Reads the settings from `configIniPath`, the password opened with the key at `keyPath`.
    frmCentral(QString configIniPath, QString keyPath, Prompter& prompter,
               QWidget* parent = nullptr);

    QCheckBox* chkEnabled() const { return chkEnabled_; }
    // txtField(0) host, (1) port, (2) database, (3) user, (4) password, (5) station.
    QLineEdit* txtField(int index) const { return txtField_.at(static_cast<size_t>(index)); }
    QComboBox* cboSslmode() const { return cboSslmode_; }
    QLineEdit* txtCAfile() const { return txtCAfile_; }
    QPushButton* cmdTest() const { return cmdTest_; }
    QPushButton* cmdOK() const { return cmdOK_; }
    QLabel* lblTest() const { return lblTest_; }
    // Shown after a failed test: the server's whole answer in a message.
    QPushButton* cmdDetail() const { return cmdDetail_; }

    CentralSettings entered() const;

signals:
    // The settings were stored; the station now sends by them.
    void stored(const CentralSettings& settings);
    // The connection test has told its outcome in lblTest.
    void tested(bool connected);

private:
    void build();
    void showSettings(const CentralSettings& settings);
    void testConnection();
    void showTest(const CentralConnectionTest::Outcome& outcome);
    void store();
    void enableFields(bool on);
    QList<QWidget*> fields() const;

    QString configIniPath_;
    QString keyPath_;
    Prompter& prompter_;
    QCheckBox* chkEnabled_ = nullptr;
    std::array<QLineEdit*, kFields> txtField_{};
    QComboBox* cboSslmode_ = nullptr;
    QLineEdit* txtCAfile_ = nullptr;
    QPushButton* cmdTest_ = nullptr;
    QPushButton* cmdOK_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
    QPushButton* cmdDetail_ = nullptr;
    QLabel* lblTest_ = nullptr;
    QString testDetail_;
    bool testing_ = false;
};
