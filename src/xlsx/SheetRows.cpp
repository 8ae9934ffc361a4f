/*
 * Reads a worksheet, or the shared strings part, with a namespace-aware expat parser into texts
 * keyed by row and column, or into a string list. The handlers share one Reading state. A row
 * start sets the current row number, and a cell start sets column and type and clears the text. t
 * and v elements switch collection on outside rPh, and a cell end resolves a shared-string index
 * and stores a non-empty text under the row and the column letters. An si end appends the
 * collected text to strings, which lets sharedStrings use the same parser with an empty table.
 */
#include "xlsx/SheetRows.h"

#include "common/AppError.h"
#include "xlsx/SheetRow.h"

#include <expat.h>
#include <limits>

namespace {
constexpr char kSeparator = '\x01';

QByteArray localName(const XML_Char* name) {
    const QByteArray full(name);
    // With no separator, lastIndexOf gives -1 and mid(0) returns the whole name.
    return full.mid(full.lastIndexOf(kSeparator) + 1);
}

QByteArray attribute(const XML_Char** attributes, const char* wanted) {
    for (int i = 0; attributes[i] != nullptr; i += 2) {
        if (QByteArray(attributes[i]) == wanted) {
            return attributes[i + 1];
        }
    }
    return {};
}

// "AB12" -> 28; 0 when the reference starts with no letter.
int columnNumber(const QByteArray& reference) {
    int column = 0;
    // The loop stops once the column passes 16384, so a long run of letters cannot overflow the
    // int; a digit or a lowercase letter also ends it.
    for (qsizetype at = 0; at < reference.size() && reference.at(at) >= 'A' &&
                           reference.at(at) <= 'Z' && column <= 16384;
         ++at) {
        column = column * 26 + (reference.at(at) - 'A' + 1);
    }
    return column;
}

// A row without a number follows the one before; after the largest number a row can have, the
// rows stay on it rather than wrap round to negative numbers.
int nextRow(int row) {
    return row < std::numeric_limits<int>::max() ? row + 1 : row;
}

// Text runs are gathered from <t> and <v>; the reading aids of <rPh> are not part of the text.
struct Reading {
    const QStringList* shared = nullptr;
    SheetRows::Rows rows;
    QStringList strings;
    int row = 0;
    int column = 0;
    QByteArray type;
    QString text;
    int phonetic = 0;
    bool collecting = false;
};

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto& reading = *static_cast<Reading*>(data);
    const QByteArray local = localName(name);
    if (local == "row") {
        const QByteArray number = attribute(attributes, "r");
        // Rows without r count on from the previous one: after r="4", a numberless row is 5.
        reading.row = number.isEmpty() ? nextRow(reading.row) : number.toInt();
        reading.column = 0;
    } else if (local == "c") {
        const int column = columnNumber(attribute(attributes, "r"));
        // A cell without a readable reference takes the column after the previous cell. The column
        // resets to 0 at each row, so the first such cell is A.
        reading.column = column > 0 ? column : reading.column + 1;
        reading.type = attribute(attributes, "t");
        reading.text.clear();
    } else if (local == "si") {
        reading.text.clear();
    } else if (local == "rPh") {
        ++reading.phonetic;
    } else if ((local == "t" || local == "v") && reading.phonetic == 0) {
        reading.collecting = true;
    }
}

void XMLCALL onEnd(void* data, const XML_Char* name) {
    auto& reading = *static_cast<Reading*>(data);
    const QByteArray local = localName(name);
    if (local == "t" || local == "v") {
        reading.collecting = false;
    } else if (local == "rPh") {
        --reading.phonetic;
    } else if (local == "si") {
        reading.strings.append(reading.text);
    } else if (local == "c") {
        QString text = reading.text;
        if (reading.type == "s") {
            bool number = false;
            // For t="s", the collected v text is an index into the shared table: "2" picks its
            // third entry. A non-number or out-of-range index gives an empty text and so no cell.
            const qsizetype index = text.toLongLong(&number);
            text = number && index >= 0 && index < reading.shared->size()
                       ? reading.shared->at(index)
                       : QString();
        }
        if (!text.isEmpty()) {
            // Assignment through operator[] means a later cell with the same row and column
            // replaces the earlier text.
            reading.rows[reading.row][QString::fromLatin1(SheetRow::columnName(reading.column))] =
                text;
        }
    }
}

void XMLCALL onText(void* data, const XML_Char* text, int length) {
    auto& reading = *static_cast<Reading*>(data);
    if (reading.collecting) {
        // Expat may deliver one text run in several pieces, so the pieces are appended.
        reading.text += QString::fromUtf8(text, length);
    }
}

Reading read(QByteArrayView xml, const QStringList& shared) {
    Reading reading;
    // Only a pointer to the table is kept; the list outlives the parse because read returns before
    // its caller's argument goes away.
    reading.shared = &shared;
    XML_Parser parser = XML_ParserCreateNS(nullptr, kSeparator);
    XML_SetUserData(parser, &reading);
    XML_SetElementHandler(parser, onStart, onEnd);
    XML_SetCharacterDataHandler(parser, onText);
    const bool parsed =
        XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    if (!parsed) {
        throw AppError(ErrorNumber::FileAccess, QStringLiteral("工作表内容损坏。"));
    }
    return reading;
}
} // namespace

SheetRows::Rows SheetRows::parse(QByteArrayView sheetXml, const QStringList& sharedStrings) {
    return read(sheetXml, sharedStrings).rows;
}

QStringList SheetRows::sharedStrings(QByteArrayView sharedStringsXml) {
    // The empty table is consulted only for a c element with t="s". This caller takes only the
    // strings gathered at si ends.
    return read(sharedStringsXml, {}).strings;
}
