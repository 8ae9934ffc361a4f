#pragma once

#include <QString>
#include <QStringList>

// A real spreadsheet client (openpyxl under the system Python) reading and saving workbooks.
class SpreadsheetClient {
public:
    // The first sheet's rows, one line each, cells joined by "|" (None as "-").
    static QStringList rows(const QString& workbookPath);
    // Opens and saves the workbook, as a person editing it would; `cell` "B7" gets `value`.
    static void editAndSave(const QString& workbookPath, const QString& cell, const QString& value);
    // Opens and saves the workbook with the given rows formatted (taller, bold) but left empty,
    // the way spreadsheet programs keep such rows in the file.
    static void formatRows(const QString& workbookPath, const QList<int>& rows);
    // Each row with a height of its own: "row|height|whether its cell A is bold".
    static QStringList rowFormats(const QString& workbookPath);

private:
    static QString run(const QString& script, const QStringList& arguments);
};
