#pragma once

#include <QString>
#include <functional>
#include <optional>

class AppError;
class QPrinter;

enum class PromptIcon { None, Information, Warning, Critical, Question };
enum class PromptButtons { Ok, OkCancel, YesNo };
enum class PromptAnswer { Ok, Cancel, Yes, No };

// Where a report goes from the printer dialog: on paper, into a PDF file, or to a preview first.
enum class PrintTarget { Printer, PdfFile, Preview };
struct PrintChoice {
    PrintTarget target = PrintTarget::Printer;
    // The copies asked for on paper.
    int copies = 1;
};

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
    // The printer dialog: printer, paper, orientation and copies set up on `printer`, or a PDF
    // file chosen and made the printer's output, or a preview. A cancelled dialog gives no
    // choice, and so does a prompter that has no printer dialog.
    virtual std::optional<PrintChoice> printSetup(QPrinter& printer);
    // Shows the pages that `paint` draws on the printer it is given; the operator may print them
    // from there.
    virtual void printPreview(QPrinter& printer, const std::function<void(QPrinter&)>& paint);

    // "系统信息" notices with the given icon and an OK button.
    void notice(const QString& text, PromptIcon icon = PromptIcon::Warning);
    // "系统错误" with "系统错误：" + number + description.
    void systemError(const AppError& error);
};

inline const QString kInfoTitle = QStringLiteral("系统信息");
inline const QString kErrorTitle = QStringLiteral("系统错误");
