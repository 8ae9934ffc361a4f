#pragma once

#include <QString>
#include <optional>

class Prompter;

// The save dialog for a file that is written afresh (an export). The prompter's save dialog
// takes an existing file without asking, as record files are added to; a file written afresh
// would lose what it held, so it is replaced only when the operator says so.
class ReplacingSaveDialog {
public:
    // The path chosen; none for a cancelled dialog, or for an existing file the operator keeps.
    static std::optional<QString> choose(Prompter& prompter, const QString& title,
                                         const QString& folder, const QString& filter);
};
