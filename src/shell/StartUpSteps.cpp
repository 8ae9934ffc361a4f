/*
 * Keeps the AppError description of each failed start-up step and shows them all in one warning.
 */
#include "shell/StartUpSteps.h"

#include "common/AppError.h"
#include "platform/Prompter.h"

bool StartUpSteps::run(const std::function<void()>& step) {
    try {
        step();
        return true;
    } catch (const AppError& error) {
        failures_.append(error.description());
        return false;
    }
}

void StartUpSteps::report(Prompter& prompter) const {
    if (!failures_.isEmpty()) {
        prompter.notice(failures_.join(QLatin1Char('\n')), PromptIcon::Warning);
    }
}
