/*
 * Shows the Prompter interface's prompts through Qt: message boxes, file open and save pickers,
 * print setup and print preview, each opened over the parent widget held since construction. Two
 * private helpers choose a print target and a PDF file for a printer.
 */
#pragma once

#include "platform/Prompter.h"

class QWidget;

// The operator's real dialogs: Qt message boxes, file, printer and preview dialogs over a parent
// window.
class QtPrompter : public Prompter {
public:
    explicit QtPrompter(QWidget* parent) : parent_(parent) {}

    PromptAnswer message(const QString& title, const QString& text, PromptIcon icon,
                         PromptButtons buttons) override;
    std::optional<QString> openFileName(const QString& title, const QString& folder,
                                        const QString& filter) override;
    std::optional<QString> saveFileName(const QString& title, const QString& folder,
                                        const QString& filter) override;
    std::optional<PrintChoice> printSetup(QPrinter& printer) override;
    void printPreview(QPrinter& printer, const std::function<void(QPrinter&)>& paint) override;

private:
    std::optional<PrintTarget> chooseTarget();
    bool choosePdfFile(QPrinter& printer);

    // A plain pointer that this class does not own; the implicit destructor leaves the widget
    // alone.
    QWidget* parent_;
};
