#pragma once

#include "printing/ReportPrinter.h"

#include <QPrinter>
#include <QStringList>

// Stands in for a printer queue: every document it completes becomes a PDF file of its own in a
// folder, so tests count the documents and read each back; a document stopped on the way is
// dropped, as a printer drops a cancelled job, and only counted.
class PdfDocumentPrinter final : public ReportPrinter {
public:
    explicit PdfDocumentPrinter(QString folder);

    QPrinter& printer() override { return printer_; }
    bool print(ReportPages& pages, PrintProgress* progress) override;

    // The files of the documents printed, in order.
    const QStringList& documents() const { return documents_; }
    int stoppedDocuments() const { return stopped_; }

private:
    QString folder_;
    QPrinter printer_;
    QStringList documents_;
    int stopped_ = 0;
};
