/*
 * Shared defaults: notices and system errors go through message with one OK button, and a prompter
 * without printer dialogs chooses no target and shows nothing.
 */
#include "platform/Prompter.h"

#include "common/AppError.h"

void Prompter::notice(const QString& text, PromptIcon icon) {
    message(kInfoTitle, text, icon, PromptButtons::Ok);
}

void Prompter::systemError(const AppError& error) {
    message(kErrorTitle, error.systemErrorText(), PromptIcon::Critical, PromptButtons::Ok);
}

std::optional<PrintChoice> Prompter::printSetup(QPrinter&) {
    return std::nullopt;
}

void Prompter::printPreview(QPrinter&, const std::function<void(QPrinter&)>&) {}
