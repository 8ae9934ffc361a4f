#include "platform/Prompter.h"

#include "common/AppError.h"

void Prompter::notice(const QString& text, PromptIcon icon) {
    message(kInfoTitle, text, icon, PromptButtons::Ok);
}

void Prompter::systemError(const AppError& error) {
    message(kErrorTitle, error.systemErrorText(), PromptIcon::Critical, PromptButtons::Ok);
}
