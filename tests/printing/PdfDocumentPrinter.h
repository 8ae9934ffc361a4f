#pragma once

#include "printing/ReportPrinter.h"

#include <QPrinter>
#include <QStringList>

// Stands in for a printer queue: every document it is given becomes a PDF file of its own in a
// folder, so tests count the documents and read each back.
class PdfDocumentPrinter final : public ReportPrinter {
public:
    explicit PdfDocumentPrinter(QString folder);

    QPrinter& printer() override { return printer_; }
    bool print(ReportPages& pages, PrintProgress* progress) override;

    // The files of the documents printed, in order.
    const QStringList& documents() const { return documents_; }

private:
    QString folder_;
    QPrinter printer_;
    QStringList documents_;
};
