/*
 * Asks the prompter for a save path, then asks again before an existing file may be replaced.
 */
#include "query/ReplacingSaveDialog.h"

#include "platform/Prompter.h"

#include <QFileInfo>

std::optional<QString> ReplacingSaveDialog::choose(Prompter& prompter, const QString& title,
                                                   const QString& folder, const QString& filter) {
    std::optional<QString> chosen = prompter.saveFileName(title, folder, filter);
    // Only an explicit Yes keeps the path of an existing file; No, or any other answer, gives no
    // path, as a cancelled dialog does.
    if (chosen && QFileInfo::exists(*chosen) &&
        prompter.message(
            kInfoTitle,
            QStringLiteral("文件“%1”已存在，要替换它吗？").arg(QFileInfo(*chosen).fileName()),
            PromptIcon::Question, PromptButtons::YesNo) != PromptAnswer::Yes) {
        return std::nullopt;
    }
    return chosen;
}
