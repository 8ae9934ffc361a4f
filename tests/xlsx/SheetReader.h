#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

// Reads back the first worksheet of a workbook written by the program: row number -> column
// name -> text of inline-string cells. Independent of the writer except for the zip reading.
class SheetReader {
public:
    using Rows = QMap<int, QMap<QString, QString>>;

    static Rows rows(const QString& workbookPath);
    static QByteArray sheetXml(const QString& workbookPath);
    // What a strict spreadsheet program refuses in the sheet's rows, one text per fault: row
    // numbers that do not rise, cell references whose row is not their row's, columns that do
    // not rise within a row. Empty for a sound sheet.
    static QStringList orderFaults(const QByteArray& sheetXml);
    // Each member's name -> its compressed bytes, for checking that members stay untouched.
    static QMap<QByteArray, QByteArray> rawMembers(const QString& workbookPath);
};
