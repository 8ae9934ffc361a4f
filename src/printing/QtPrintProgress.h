#pragma once

#include "printing/PrintProgress.h"

#include <memory>

class QProgressDialog;

// A progress dialog over the window printed from while a long document is drawn: the windows
// keep repainting, and its cancel button stops the document. Short documents end before it
// shows.
class QtPrintProgress final : public PrintProgress {
public:
    QtPrintProgress();
    ~QtPrintProgress() override;

    bool pageDone(qint64 done, qint64 total) override;
    void finished() override;

private:
    std::unique_ptr<QProgressDialog> dialog_;
};
