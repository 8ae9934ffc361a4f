/*
 * Carries the Prompter calls out with Qt's standard dialogs, each parented to parent_. Messages
 * map icons and buttons to QMessageBox and map its answer back. File choices turn the program's
 * "description|pattern" filters into Qt's form. printSetup first asks where a report goes, then
 * sets up the QPrinter for paper, a PDF file or a preview, which printPreview later shows.
 */
#include "platform/QtPrompter.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>

namespace {

QMessageBox::Icon toQtIcon(PromptIcon icon) {
    switch (icon) {
    case PromptIcon::Information:
        return QMessageBox::Information;
    case PromptIcon::Warning:
        return QMessageBox::Warning;
    case PromptIcon::Critical:
        return QMessageBox::Critical;
    case PromptIcon::Question:
        return QMessageBox::Question;
    case PromptIcon::None:
        break;
    }
    // PromptIcon::None, and any value outside the enum, show no icon.
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons toQtButtons(PromptButtons buttons) {
    switch (buttons) {
    case PromptButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case PromptButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case PromptButtons::Ok:
        break;
    }
    return QMessageBox::Ok;
}

// "数据表 (*.mdb)|*.mdb" names the pattern twice; Qt wants only the first half.
QString toQtFilter(const QString& filter) {
    return filter.section(QLatin1Char('|'), 0, 0);
}

// "数据表 (*.mdb)|*.mdb" gives "mdb": the extension of the filter's first pattern.
QString extensionOf(const QString& filter) {
    const QString pattern = filter.section(QLatin1Char('|'), 1, 1).section(QLatin1Char(';'), 0, 0);
    // With several patterns, "*.a;*.b" gives "a"; a filter without '|' gives an empty extension,
    // and withExtension then leaves the path alone.
    return pattern.section(QLatin1String("*."), 1).trimmed();
}

QString withExtension(const QString& path, const QString& extension) {
    // The match ignores case: "out.MDB" stays as it is, "out" becomes "out.mdb", and "out.txt"
    // becomes "out.txt.mdb".
    if (extension.isEmpty() ||
        QFileInfo(path).suffix().compare(extension, Qt::CaseInsensitive) == 0) {
        return path;
    }
    return path + QLatin1Char('.') + extension;
}

} // namespace

PromptAnswer QtPrompter::message(const QString& title, const QString& text, PromptIcon icon,
                                 PromptButtons buttons) {
    QMessageBox box(toQtIcon(icon), title, text, toQtButtons(buttons), parent_);
    // exec blocks until the operator answers and gives the standard button chosen.
    switch (box.exec()) {
    case QMessageBox::Cancel:
        return PromptAnswer::Cancel;
    case QMessageBox::Yes:
        return PromptAnswer::Yes;
    case QMessageBox::No:
        return PromptAnswer::No;
    // Any other result counts as Ok for the Ok and OkCancel boxes and as No for a YesNo box.
    default:
        return buttons == PromptButtons::OkCancel || buttons == PromptButtons::Ok
                   ? PromptAnswer::Ok
                   : PromptAnswer::No;
    }
}

std::optional<QString> QtPrompter::openFileName(const QString& title, const QString& folder,
                                                const QString& filter) {
    const QString path = QFileDialog::getOpenFileName(parent_, title, folder, toQtFilter(filter));
    // The dialog gives an empty path when cancelled.
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

// Files chosen here are added to, never replaced, so an existing file needs no question.
std::optional<QString> QtPrompter::saveFileName(const QString& title, const QString& folder,
                                                const QString& filter) {
    const QString path = QFileDialog::getSaveFileName(parent_, title, folder, toQtFilter(filter),
                                                      nullptr, QFileDialog::DontConfirmOverwrite);
    if (path.isEmpty()) {
        return std::nullopt;
    }
    // A name typed without the extension gets the filter's: "日报" with "*.mdb" becomes "日报.mdb".
    return withExtension(path, extensionOf(filter));
}

std::optional<PrintChoice> QtPrompter::printSetup(QPrinter& printer) {
    const std::optional<PrintTarget> target = chooseTarget();
    if (!target) {
        return std::nullopt;
    }
    switch (*target) {
    case PrintTarget::Printer: {
        // A PDF file chosen last time is not where paper goes.
        printer.setOutputFileName(QString());
        printer.setOutputFormat(QPrinter::NativeFormat);
        QPrintDialog dialog(&printer, parent_);
        dialog.setWindowTitle(QStringLiteral("打印"));
        if (dialog.exec() != QDialog::Accepted) {
            return std::nullopt;
        }
        // The copies are the ones the operator set in the dialog; the other targets always report
        // one.
        return PrintChoice{PrintTarget::Printer, printer.copyCount()};
    }
    case PrintTarget::PdfFile:
        if (!choosePdfFile(printer)) {
            return std::nullopt;
        }
        return PrintChoice{PrintTarget::PdfFile, 1};
    case PrintTarget::Preview:
        // A preview also returns to the native format, so a PDF file chosen earlier does not stay
        // the printer's output.
        printer.setOutputFileName(QString());
        printer.setOutputFormat(QPrinter::NativeFormat);
        return PrintChoice{PrintTarget::Preview, 1};
    }
    // Reached only for a value outside PrintTarget.
    return std::nullopt;
}

void QtPrompter::printPreview(QPrinter& printer, const std::function<void(QPrinter&)>& paint) {
    QPrintPreviewDialog dialog(&printer, parent_);
    dialog.setWindowTitle(QStringLiteral("打印预览"));
    // paint is held by reference; the connection belongs to the dialog, which lives only until
    // exec returns inside this call.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&paint](QPrinter* shown) { paint(*shown); });
    dialog.exec();
}

std::optional<PrintTarget> QtPrompter::chooseTarget() {
    QMessageBox box(QMessageBox::Question, QStringLiteral("打印"), QStringLiteral("打印到哪里？"),
                    QMessageBox::NoButton, parent_);
    QPushButton* paper = box.addButton(QStringLiteral("打印机…"), QMessageBox::AcceptRole);
    QPushButton* pdf = box.addButton(QStringLiteral("PDF 文件…"), QMessageBox::AcceptRole);
    QPushButton* preview = box.addButton(QStringLiteral("打印预览…"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    // Pressing Enter prints on paper.
    box.setDefaultButton(paper);
    box.exec();
    if (box.clickedButton() == paper) {
        return PrintTarget::Printer;
    }
    if (box.clickedButton() == pdf) {
        return PrintTarget::PdfFile;
    }
    if (box.clickedButton() == preview) {
        return PrintTarget::Preview;
    }
    // The cancel button, or closing the box any other way, clicks none of the three and gives no
    // target.
    return std::nullopt;
}

// A report replaces the file it is saved as, so an existing one is confirmed first.
bool QtPrompter::choosePdfFile(QPrinter& printer) {
    const QString path = QFileDialog::getSaveFileName(
        parent_, QStringLiteral("PDF 文件"), QString(), QStringLiteral("PDF 文件 (*.pdf)"));
    if (path.isEmpty()) {
        return false;
    }
    printer.setOutputFormat(QPrinter::PdfFormat);
    // The pdf suffix is added unless the name already ends in it, in any case.
    printer.setOutputFileName(withExtension(path, QStringLiteral("pdf")));
    return true;
}
