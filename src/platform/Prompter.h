#pragma once

#include <QString>
#include <optional>

class AppError;

enum class PromptIcon { None, Information, Warning, Critical, Question };
enum class PromptButtons { Ok, OkCancel, YesNo };
enum class PromptAnswer { Ok, Cancel, Yes, No };

// Everything the program asks or tells the operator goes through this seam: windows get the real
// dialogs, tests get a recorder with scripted answers.
class Prompter {
public:
    virtual ~Prompter() = default;

    virtual PromptAnswer message(const QString& title, const QString& text, PromptIcon icon,
                                 PromptButtons buttons) = 0;
    // Filters are written "描述 (*.ext)|*.ext"; a cancelled dialog gives no path.
    virtual std::optional<QString> openFileName(const QString& title, const QString& folder,
                                                const QString& filter) = 0;
    // A file to write into, new or existing: the program adds to an existing file, so choosing
    // one asks nothing more. A name given without the filter's extension gets it.
    virtual std::optional<QString> saveFileName(const QString& title, const QString& folder,
                                                const QString& filter) = 0;

    // "系统信息" notices with the given icon and an OK button.
    void notice(const QString& text, PromptIcon icon = PromptIcon::Warning);
    // "系统错误" with "系统错误：" + number + description.
    void systemError(const AppError& error);
};

inline const QString kInfoTitle = QStringLiteral("系统信息");
inline const QString kErrorTitle = QStringLiteral("系统错误");
