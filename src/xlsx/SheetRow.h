#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

// The XML of one worksheet row of text cells. An empty text gives no cell, the way a spreadsheet
// empties a cell that is given the empty text.
class SheetRow {
public:
    // Cells from column A on; `prefix` is the sheet's namespace prefix ("" or e.g. "x:").
    static QByteArray xml(quint32 row, const std::vector<QString>& cells, const QByteArray& prefix);
    // The cells alone, for a row element that is already there; `style` is the index of the
    // cell style they take, "" for the default.
    static QByteArray cellsXml(quint32 row, const std::vector<QString>& cells,
                               const QByteArray& prefix, const QByteArray& style);
    // 1 -> "A", 26 -> "Z", 27 -> "AA".
    static QByteArray columnName(int column);
    // Escapes markup and drops characters that XML cannot carry.
    static QByteArray escaped(const QString& text);
};
