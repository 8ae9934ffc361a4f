/*
 * A scripted Prompter for tests. Each call records what was asked, then takes the next answer from
 * the front of the matching list. Answers are therefore used in the order the dialogs appear, and
 * each kind of dialog falls back to a default once its list is empty.
 */
#include "support/RecordingPrompter.h"

#include <QPrinter>

PromptAnswer RecordingPrompter::message(const QString& title, const QString& text, PromptIcon icon,
                                        PromptButtons buttons) {
    shown.append({title, text, icon, buttons});
    // Once no scripted answer is left, yes/no questions get Yes and every other message gets OK.
    if (!answers.isEmpty()) {
        return answers.takeFirst();
    }
    return buttons == PromptButtons::YesNo ? PromptAnswer::Yes : PromptAnswer::Ok;
}

std::optional<QString> RecordingPrompter::openFileName(const QString& title, const QString& folder,
                                                       const QString& filter) {
    fileDialogs.append({title, folder, filter});
    return nextFileAnswer();
}

std::optional<QString> RecordingPrompter::saveFileName(const QString& title, const QString& folder,
                                                       const QString& filter) {
    fileDialogs.append({title, folder, filter});
    return nextFileAnswer();
}

// Open and save dialogs share one script. An empty script and a nullopt entry both act as a
// cancelled dialog.
std::optional<QString> RecordingPrompter::nextFileAnswer() {
    return fileAnswers.isEmpty() ? std::nullopt : fileAnswers.takeFirst();
}

// The dialog is counted even when it ends up cancelled.
std::optional<PrintChoice> RecordingPrompter::printSetup(QPrinter& printer) {
    ++printDialogs;
    if (printAnswers.isEmpty()) {
        return std::nullopt;
    }
    const std::optional<PrintAnswer> answer = printAnswers.takeFirst();
    if (!answer) {
        return std::nullopt;
    }
    // A PDF answer redirects the caller's printer to that file; a Printer answer leaves the
    // printer untouched.
    if (answer->target == PrintTarget::PdfFile) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(answer->pdfPath);
    }
    return PrintChoice{answer->target, answer->copies};
}

// The caller's printer is not used. The pages are drawn into a separate high-resolution PDF
// printer, and nothing is drawn at all while previewPdfPath is empty.
void RecordingPrompter::printPreview(QPrinter&, const std::function<void(QPrinter&)>& paint) {
    ++previews;
    if (previewPdfPath.isEmpty()) {
        return;
    }
    QPrinter shown(QPrinter::HighResolution);
    shown.setOutputFormat(QPrinter::PdfFormat);
    shown.setOutputFileName(previewPdfPath);
    paint(shown);
}

// The texts of all messages, in the order they were shown.
QStringList RecordingPrompter::texts() const {
    QStringList result;
    for (const Shown& s : shown) {
        result.append(s.text);
    }
    return result;
}
