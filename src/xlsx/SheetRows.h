#pragma once

#include <QByteArrayView>
#include <QMap>
#include <QString>
#include <QStringList>

// The texts of a worksheet's cells, read from the sheet's XML: inline strings, shared strings by
// their number, and other values (numbers, booleans, formula results) as they stand in the file.
class SheetRows {
public:
    // Row number -> column name ("A", "AB") -> text. Cells without text are left out, and so
    // are rows without such cells.
    using Rows = QMap<int, QMap<QString, QString>>;

    // Raises FileAccess for XML that is not well-formed.
    static Rows parse(QByteArrayView sheetXml, const QStringList& sharedStrings);
    // The texts of a shared strings part, in their order.
    static QStringList sharedStrings(QByteArrayView sharedStringsXml);
};
