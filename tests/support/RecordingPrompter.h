#pragma once

#include "platform/Prompter.h"

#include <QList>
#include <QStringList>

// Stands in for the operator: keeps every message shown and answers from a script (OK, or the
// first button, when the script runs dry); file and printer dialogs answer from their own
// scripts.
class RecordingPrompter final : public Prompter {
public:
    struct Shown {
        QString title;
        QString text;
        PromptIcon icon;
        PromptButtons buttons;
    };

    struct FileDialog {
        QString title;
        QString folder;
        QString filter;
    };

    QList<Shown> shown;
    QList<PromptAnswer> answers;
    QList<FileDialog> fileDialogs;
    QList<std::optional<QString>> fileAnswers;

    // A PDF file answer becomes the printer's output, as the real dialog makes it.
    struct PrintAnswer {
        PrintTarget target = PrintTarget::Printer;
        int copies = 1;
        QString pdfPath;
    };
    // No answer left, or none, is a cancelled printer dialog.
    QList<std::optional<PrintAnswer>> printAnswers;
    int printDialogs = 0;
    // Previews draw their pages into this PDF file when one is given.
    QString previewPdfPath;
    int previews = 0;

    PromptAnswer message(const QString& title, const QString& text, PromptIcon icon,
                         PromptButtons buttons) override;
    std::optional<QString> openFileName(const QString& title, const QString& folder,
                                        const QString& filter) override;
    std::optional<QString> saveFileName(const QString& title, const QString& folder,
                                        const QString& filter) override;
    std::optional<PrintChoice> printSetup(QPrinter& printer) override;
    void printPreview(QPrinter& printer, const std::function<void(QPrinter&)>& paint) override;

    QStringList texts() const;

private:
    std::optional<QString> nextFileAnswer();
};
