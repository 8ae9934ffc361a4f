#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// Reads back the first worksheet of a workbook written by the program: row number -> column
// name -> text of inline-string cells. Independent of the writer except for the zip reading.
class SheetReader {
public:
    using Rows = QMap<int, QMap<QString, QString>>;

    static Rows rows(const QString& workbookPath);
    static QByteArray sheetXml(const QString& workbookPath);
    // Each member's name -> its compressed bytes, for checking that members stay untouched.
    static QMap<QByteArray, QByteArray> rawMembers(const QString& workbookPath);
};
