#pragma once

#include <QString>
#include <optional>
#include <vector>

class RawFile;

// The Excel workbook beside a record database: appends rows of text cells to its first
// worksheet, directly below the used range, keeping every other part of the file as it is.
//
// An append costs the same at any sheet size: the new row is deflated on its own and written
// over the sheet's closing tail, followed by the same tail and a new central directory; the
// checksum is combined, never recomputed. A workbook that another program saved is first
// rewritten once into that form (to a new file that then replaces the old one).
class Workbook {
public:
    // Spreadsheets stop at this row.
    static constexpr quint32 kLastRow = 1048576;

    // The database path with its last four characters replaced: record.mdb -> record.xlsx.
    static QString pathFor(const QString& databasePath);

    // Copies the template when no workbook exists, then appends; returns the row number written.
    // Raises AppError (FileNotFound for a missing template, FileAccess otherwise); on failure
    // the workbook is as it was.
    static quint32 appendRow(const QString& workbookPath, const QString& templatePath,
                             const std::vector<QString>& cells);

private:
    static void copyTemplate(const QString& templatePath, const QString& workbookPath);
    // Nothing when the workbook is not in appendable form.
    static std::optional<quint32> appendInPlace(RawFile& file, const std::vector<QString>& cells);
    static void rewriteForAppend(const QString& workbookPath);
};
