#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// The window "产品履历": every test of one product, newest first, across the record files of
// the record folder and the file open in the query window, each with its file, date, time,
// verdict and failing items. A barcode scanned while it is open is looked up here.
class frmHistory : public QWidget {
    Q_OBJECT
public:
    frmHistory(QString password, QString recordFolder, QWidget* parent = nullptr);

    // The file open in the query window, searched besides the record folder.
    void setOpenFile(const QString& path);
    // Looks up a barcode, or a product number when the barcode is empty.
    void showProduct(const QString& barcode, const QString& productNo);
    // A scanned barcode.
    void takeBarcode(const QString& code);

    QLineEdit* txtBarcode() const { return txtBarcode_; }
    QLineEdit* txtProductNo() const { return txtProductNo_; }
    QPushButton* cmdFind() const { return cmdFind_; }
    QTableWidget* tblHistory() const { return tblHistory_; }
    QLabel* lblCount() const { return lblCount_; }
    QPushButton* cmdClose() const { return cmdClose_; }

signals:
    void closing();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void find();

    QString password_;
    QString recordFolder_;
    QString openFile_;
    QLineEdit* txtBarcode_ = nullptr;
    QLineEdit* txtProductNo_ = nullptr;
    QPushButton* cmdFind_ = nullptr;
    QTableWidget* tblHistory_ = nullptr;
    QLabel* lblCount_ = nullptr;
    QPushButton* cmdClose_ = nullptr;
};
