#include "printing/QtPrintProgress.h"

#include <QApplication>
#include <QProgressDialog>

namespace {
constexpr int kShowAfterMs = 500;
} // namespace

QtPrintProgress::QtPrintProgress() = default;

QtPrintProgress::~QtPrintProgress() = default;

bool QtPrintProgress::pageDone(qint64 done, qint64 total) {
    if (!dialog_) {
        dialog_ =
            std::make_unique<QProgressDialog>(QStringLiteral("正在打印…"), QStringLiteral("取消"),
                                              0, 0, QApplication::activeWindow());
        dialog_->setWindowTitle(QStringLiteral("打印"));
        // Modal to the whole program: nothing may close the window whose records are printed.
        dialog_->setWindowModality(Qt::ApplicationModal);
        dialog_->setMinimumDuration(kShowAfterMs);
    }
    // Pages, not records, so that the bar's range stays far inside an int.
    dialog_->setMaximum(static_cast<int>(total));
    dialog_->setValue(static_cast<int>(done));
    return !dialog_->wasCanceled();
}

void QtPrintProgress::finished() {
    dialog_.reset();
}
