#include "support/RecordingPrompter.h"

PromptAnswer RecordingPrompter::message(const QString& title, const QString& text, PromptIcon icon,
                                        PromptButtons buttons) {
    shown.append({title, text, icon, buttons});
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

std::optional<QString> RecordingPrompter::nextFileAnswer() {
    return fileAnswers.isEmpty() ? std::nullopt : fileAnswers.takeFirst();
}

QStringList RecordingPrompter::texts() const {
    QStringList result;
    for (const Shown& s : shown) {
        result.append(s.text);
    }
    return result;
}
