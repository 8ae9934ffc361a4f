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

private:
    static QString run(const QString& script, const QStringList& arguments);
};
