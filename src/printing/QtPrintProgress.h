#pragma once

#include "printing/PrintProgress.h"

#include <memory>

class QProgressDialog;
class QWidget;

// A progress dialog over a window while a long document is drawn: the windows keep repainting,
// and its cancel button stops the document. Short documents end before it shows.
class QtPrintProgress final : public PrintProgress {
public:
    explicit QtPrintProgress(QWidget* parent);
    ~QtPrintProgress() override;

    bool pageDone(qint64 done, qint64 total) override;
    void finished() override;

private:
    QWidget* parent_;
    std::unique_ptr<QProgressDialog> dialog_;
};
