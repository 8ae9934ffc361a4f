/*
 * Builds worksheet XML for a row of text cells as inline strings, with one c element per non-empty
 * text. Each cell carries a reference of column letters and row number, an optional style index,
 * and xml:space="preserve" when its text begins or ends with whitespace. escaped turns the text
 * into UTF-8 after dropping characters outside the XML 1.0 character ranges and escaping markup.
 */
#include "xlsx/SheetRow.h"

#include <QList>

namespace {
bool allowedInXml(char32_t c) {
    // These are the code point ranges XML 1.0 allows; control characters other than tab, line feed
    // and carriage return fall outside, as do U+FFFE and U+FFFF.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

bool hasOuterBlank(const QString& text) {
    return !text.isEmpty() && (text.front().isSpace() || text.back().isSpace());
}
} // namespace

QByteArray SheetRow::xml(quint32 row, const std::vector<QString>& cells, const QByteArray& prefix) {
    return "<" + prefix + "row r=\"" + QByteArray::number(row) + "\">" +
           cellsXml(row, cells, prefix, {}) + "</" + prefix + "row>";
}

QByteArray SheetRow::cellsXml(quint32 row, const std::vector<QString>& cells,
                              const QByteArray& prefix, const QByteArray& style) {
    const QByteArray number = QByteArray::number(row);
    const QByteArray styled = style.isEmpty() ? QByteArray() : " s=\"" + style + "\"";
    QByteArray out;
    for (size_t i = 0; i < cells.size(); ++i) {
        const QString& text = cells[i];
        if (text.isEmpty()) {
            continue;
        }
        // The vector index i stays the column even when earlier texts were empty, so the cells
        // {"a", "", "c"} land in A and C.
        out += "<" + prefix + "c r=\"" + columnName(static_cast<int>(i) + 1) + number + "\"" +
               styled + " t=\"inlineStr\"><" + prefix + "is><" + prefix + "t";
        if (hasOuterBlank(text)) {
            out += " xml:space=\"preserve\"";
        }
        out += ">" + escaped(text) + "</" + prefix + "t></" + prefix + "is></" + prefix + "c>";
    }
    return out;
}

QByteArray SheetRow::columnName(int column) {
    QByteArray name;
    while (column > 0) {
        // Column names are in bijective base 26. For 28, digit 1 gives "B" and column becomes 1;
        // then digit 0 gives "A", so the name is "AB".
        const int digit = (column - 1) % 26;
        name.prepend(static_cast<char>('A' + digit));
        column = (column - 1) / 26;
    }
    return name;
}

QByteArray SheetRow::escaped(const QString& text) {
    QString kept;
    kept.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        if (!allowedInXml(c)) {
            continue;
        }
        switch (c) {
        case U'&':
            kept += QStringLiteral("&amp;");
            break;
        case U'<':
            kept += QStringLiteral("&lt;");
            break;
        case U'>':
            kept += QStringLiteral("&gt;");
            break;
        // A carriage return is written as a character reference because an XML parser turns a
        // literal one into a line feed.
        case U'\r':
            kept += QStringLiteral("&#13;");
            break;
        default:
            kept += QString::fromUcs4(&c, 1);
        }
    }
    return kept.toUtf8();
}
