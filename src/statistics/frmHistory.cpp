/*
 * Builds the product-history window and fills its table from ProductHistory::find. Every lookup
 * ends in find: a click on the find button, Return in either key field, or a call to showProduct
 * or takeBarcode, which first set the fields. The search covers the record folder's files plus the
 * file last given to setOpenFile, read with the stored password. Each lookup replaces the whole
 * table and the count line. Closing the window emits closing before the widget deletes itself.
 */
#include "statistics/frmHistory.h"

#include "records/TestRecord.h"

#include "common/UiFont.h"
#include "platform/WidgetStyle.h"
#include "statistics/ProductHistory.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// The order matches the header labels set in the constructor and the texts array built in find;
// kColumns counts the columns and sizes the table.
enum Column { File, Date, Time, Verdict, Failing, kColumns };
} // namespace

frmHistory::frmHistory(QString password, QString recordFolder, QWidget* parent)
    : QWidget(parent, Qt::Window), password_(std::move(password)),
      recordFolder_(std::move(recordFolder)) {
    setObjectName(QStringLiteral("frmHistory"));
    setWindowTitle(QStringLiteral("产品履历"));
    // The window is destroyed once closed, and closeEvent emits closing just before that happens.
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(UiFont::song(10.5));
    txtBarcode_ = new QLineEdit(this);
    txtBarcode_->setObjectName(QStringLiteral("txtBarcode"));
    txtProductNo_ = new QLineEdit(this);
    txtProductNo_->setObjectName(QStringLiteral("txtProductNo"));
    cmdFind_ = new QPushButton(QStringLiteral("查  询"), this);
    cmdFind_->setObjectName(QStringLiteral("cmdFind"));
    lblCount_ = new QLabel(this);
    lblCount_->setObjectName(QStringLiteral("lblCount"));
    tblHistory_ = new QTableWidget(0, kColumns, this);
    tblHistory_->setObjectName(QStringLiteral("tblHistory"));
    tblHistory_->setHorizontalHeaderLabels({QStringLiteral("记录文件"), QStringLiteral("测试日期"),
                                            QStringLiteral("测试时间"), QStringLiteral("结论"),
                                            QStringLiteral("不合格项目")});
    tblHistory_->verticalHeader()->hide();
    tblHistory_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblHistory_->horizontalHeader()->setStretchLastSection(true);

    auto* keys = new QHBoxLayout;
    keys->addWidget(new QLabel(QStringLiteral("条 形 码"), this));
    keys->addWidget(txtBarcode_, 1);
    keys->addWidget(new QLabel(QStringLiteral("产品编号"), this));
    keys->addWidget(txtProductNo_, 1);
    keys->addWidget(cmdFind_);
    cmdClose_ = new QPushButton(QStringLiteral("退  出"), this);
    cmdClose_->setObjectName(QStringLiteral("cmdClose"));
    auto* exit = new QHBoxLayout;
    exit->addStretch(1);
    exit->addWidget(cmdClose_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(keys);
    layout->addWidget(lblCount_);
    layout->addWidget(tblHistory_, 1);
    layout->addLayout(exit);
    connect(cmdClose_, &QPushButton::clicked, this, &QWidget::close);
    WidgetStyle::closeOnEscape(this);
    connect(cmdFind_, &QPushButton::clicked, this, &frmHistory::find);
    connect(txtBarcode_, &QLineEdit::returnPressed, this, &frmHistory::find);
    connect(txtProductNo_, &QLineEdit::returnPressed, this, &frmHistory::find);
    resize(760, 480);
}

void frmHistory::setOpenFile(const QString& path) {
    openFile_ = path;
}

void frmHistory::showProduct(const QString& barcode, const QString& productNo) {
    txtBarcode_->setText(barcode);
    txtProductNo_->setText(productNo);
    find();
}

void frmHistory::takeBarcode(const QString& code) {
    // An empty product number, so the lookup goes by the scanned code alone.
    showProduct(code, QString());
}

void frmHistory::find() {
    // The search runs to its end before find continues, so the wait cursor stays up for all of it.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Both keys are trimmed, so spaces around a typed or scanned code do not spoil the match. The
    // file list is gathered anew for each lookup, from the folder and the open file.
    const ProductHistory::Result found =
        ProductHistory::find(txtBarcode_->text().trimmed(), txtProductNo_->text().trimmed(),
                             ProductHistory::recordFiles(recordFolder_, openFile_), password_);
    QGuiApplication::restoreOverrideCursor();
    // Resizing to the new entry count drops rows left from the previous lookup; every remaining
    // cell gets a new item below.
    tblHistory_->setRowCount(int(found.entries.size()));
    for (int row = 0; row < int(found.entries.size()); ++row) {
        const HistoryEntry& entry = found.entries[size_t(row)];
        // One text per Column, in the enum's order. The file column shows only the file name, and
        // its tooltip holds the full path. Failing items are joined with the enumeration comma
        // "、".
        const QString texts[kColumns] = {
            QFileInfo(entry.file).fileName(), TestRecord::shownDate(entry.testDate), entry.testTime,
            TestRecord::verdictName(entry.passed ? TestRecord::Verdict::Passed
                                                 : TestRecord::Verdict::Failed),
            entry.failingItems.join(QStringLiteral("、"))};
        for (int column = 0; column < kColumns; ++column) {
            auto* item = new QTableWidgetItem(texts[column]);
            if (column == File) {
                item->setToolTip(entry.file);
            }
            tblHistory_->setItem(row, column, item);
        }
    }
    tblHistory_->resizeColumnsToContents();
    // The number of unreadable files is added only when there are some, e.g. "共 12 次测试；2 个文件无法读取".
    QString count = QStringLiteral("共 %1 次测试").arg(found.entries.size());
    if (!found.unreadable.isEmpty()) {
        count += QStringLiteral("；%1 个文件无法读取").arg(found.unreadable.size());
    }
    lblCount_->setText(count);
}

void frmHistory::closeEvent(QCloseEvent* event) {
    // Emitted before the base handling, while the window and its fields still exist.
    emit closing();
    QWidget::closeEvent(event);
}
