/*
 * Writes each document to a PDF file in the folder, numbered after the count of completed
 * documents. A stopped render's file is removed, and the next document reuses its number.
 */
#include "printing/PdfDocumentPrinter.h"

#include "printing/ReportRenderer.h"

#include <QDir>
#include <QFile>
#include <QPdfWriter>

PdfDocumentPrinter::PdfDocumentPrinter(QString folder) : folder_(std::move(folder)) {}

bool PdfDocumentPrinter::print(ReportPages& pages, PrintProgress* progress) {
    const QString path =
        QDir(folder_).filePath(QStringLiteral("document-%1.pdf").arg(documents_.size() + 1));
    bool completed = false;
    {
        QPdfWriter writer(path);
        completed = ReportRenderer::render(writer, pages, progress);
    }
    if (completed) {
        documents_.append(path);
    } else {
        QFile::remove(path);
        ++stopped_;
    }
    return completed;
}
