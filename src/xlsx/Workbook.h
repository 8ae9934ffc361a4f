#pragma once

#include "xlsx/SheetRows.h"

#include <QString>
#include <optional>
#include <vector>

class RawFile;

// An Excel workbook kept beside another file: made from a template, takes rows of text cells on
// its first worksheet, directly below the used range, keeping every other part of the file as it
// is, and gives its rows back.
//
// An append costs the same at any sheet size: the new row is deflated on its own and written
// over the sheet's closing tail, followed by the same tail and a new central directory; the
// checksum is combined, never recomputed. A workbook that another program saved is first
// rewritten once into that form (to a new file that then replaces the old one). Rows stay in
// ascending order: rows that only carry formatting below the used range stay behind the new rows
// and are filled when the new rows reach them.
//
// Every change happens under a lock held beside the workbook (FileLock), so another writer, in
// this process or another, never works on a file that is being created, recovered or replaced.
class Workbook {
public:
    // Spreadsheets stop at this row.
    static constexpr quint32 kLastRow = 1048576;

    // The workbook beside `filePath`: the extension of its file name replaced, or ".xlsx" added
    // when the name has none: data.db -> data.xlsx, a.b/data -> a.b/data.xlsx.
    static QString pathBeside(const QString& filePath);
    // A spreadsheet program has the workbook open: its lock file is beside it (".~lock.NAME#"
    // of LibreOffice, "~$NAME" of Excel). Rows appended meanwhile are lost when that program
    // saves its copy.
    static bool openElsewhere(const QString& workbookPath);

    // Copies the template when no workbook exists, then appends; returns the row number written.
    // Raises AppError (FileNotFound for a missing template, FileAccess otherwise, also while
    // another writer holds the workbook); on failure the workbook is as it was.
    static quint32 appendRow(const QString& workbookPath, const QString& templatePath,
                             const std::vector<QString>& cells);
    // Appends `rows` (at least one) in one write, as appendRow does, and returns the number of the
    // first. The workbook keeps `tag` as the name of its last row, for lastTag; 0 names it by
    // nothing.
    static quint32 appendRows(const QString& workbookPath, const QString& templatePath,
                              const std::vector<std::vector<QString>>& rows, quint64 tag);
    // The tag its last append gave the workbook; nothing when there is no workbook, when that
    // append named its row by nothing, or when another program has saved the workbook since.
    // Settles an append a stop left unfinished first. Raises AppError like appendRow.
    static std::optional<quint64> lastTag(const QString& workbookPath);
    // The texts of the first worksheet's cells. Takes no lock: a workbook in the middle of
    // another writer's append, or left torn by a stop until the next append settles it, raises
    // FileAccess (FileNotFound when there is no workbook).
    static SheetRows::Rows readRows(const QString& workbookPath);

private:
    static void copyTemplate(const QString& templatePath, const QString& workbookPath);
    // Nothing when the workbook is not in appendable form.
    static std::optional<quint32>
    appendInPlace(RawFile& file, const std::vector<std::vector<QString>>& rows, quint64 tag);
    static void rewriteForAppend(const QString& workbookPath);
};
