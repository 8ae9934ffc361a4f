#include "printing/PdfDocumentPrinter.h"

#include "printing/ReportRenderer.h"

#include <QDir>
#include <QPdfWriter>

PdfDocumentPrinter::PdfDocumentPrinter(QString folder) : folder_(std::move(folder)) {}

bool PdfDocumentPrinter::print(ReportPages& pages, PrintProgress* progress) {
    const QString path =
        QDir(folder_).filePath(QStringLiteral("document-%1.pdf").arg(documents_.size() + 1));
    QPdfWriter writer(path);
    const bool completed = ReportRenderer::render(writer, pages, progress);
    documents_.append(path);
    return completed;
}
