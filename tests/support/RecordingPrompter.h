#pragma once

#include "platform/Prompter.h"

#include <QList>
#include <QStringList>

// Stands in for the operator: keeps every message shown and answers from a script (OK, or the
// first button, when the script runs dry); file dialogs answer from their own script.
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

    PromptAnswer message(const QString& title, const QString& text, PromptIcon icon,
                         PromptButtons buttons) override;
    std::optional<QString> openFileName(const QString& title, const QString& folder,
                                        const QString& filter) override;
    std::optional<QString> saveFileName(const QString& title, const QString& folder,
                                        const QString& filter) override;

    QStringList texts() const;

private:
    std::optional<QString> nextFileAnswer();
};
