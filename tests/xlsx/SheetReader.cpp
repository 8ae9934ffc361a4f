/*
 * Reads workbooks back for tests. sheetXml finds the first worksheet's member through the zip
 * directory and inflates it whole. rows parses that member with expat into row number -> column ->
 * text, and orderFaults checks the ordering of rows and cells. rawMembers returns each member's
 * bytes as they are stored. Both parsers are namespace-aware with '\x01' as separator, so the
 * handlers match on the local name and ignore any prefix. Each parse keeps its state in a struct
 * passed to expat as user data.
 */
#include "SheetReader.h"

#include "xlsx/EntryReader.h"
#include "xlsx/FirstSheet.h"
#include "xlsx/RawFile.h"
#include "xlsx/ZipDirectory.h"

#include <QRegularExpression>
#include <expat.h>

namespace {
// row and column hold the latest r values seen on a row and on a c element; text collects
// character data only between the start and end of a t element.
struct Reading {
    SheetReader::Rows rows;
    int row = 0;
    QString column;
    QString text;
    bool inText = false;
};

// A namespaced name arrives as URI, '\x01', local name. A name without a namespace has no
// separator, so lastIndexOf gives -1 and mid(0) keeps the whole name.
QByteArray localName(const XML_Char* name) {
    const QByteArray full(name);
    return full.mid(full.lastIndexOf('\x01') + 1);
}

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto& reading = *static_cast<Reading*>(data);
    const QByteArray local = localName(name);
    // Attributes come as a null-terminated array of name, value pairs, hence the step of 2.
    for (int i = 0; attributes[i] != nullptr; i += 2) {
        if (QByteArray(attributes[i]) != "r") {
            continue;
        }
        const QString value = QString::fromUtf8(attributes[i + 1]);
        if (local == "row") {
            reading.row = value.toInt();
        } else if (local == "c") {
            // The column letters are the reference up to the first digit, so "AB12" gives "AB".
            // With no digit, indexOf returns -1 and left(-1) keeps the whole reference.
            reading.column = value.left(value.indexOf(QRegularExpression(QStringLiteral("[0-9]"))));
        }
    }
    // A new t element clears the text, so text from an earlier cell never carries over.
    if (local == "t") {
        reading.inText = true;
        reading.text.clear();
    }
}

void XMLCALL onEnd(void* data, const XML_Char* name) {
    auto& reading = *static_cast<Reading*>(data);
    if (localName(name) == "t") {
        reading.inText = false;
        // The text is keyed by the latest row and c r values; a later t in the same cell replaces
        // the earlier text.
        reading.rows[reading.row][reading.column] = reading.text;
    }
}

// Holds the faults found so far and the last row and column seen; column 0 means no cell yet in
// the current row.
struct Order {
    QStringList faults;
    qint64 row = 0;
    qint64 column = 0;
};

// Returns an empty array when the attribute is absent, and callers take that as no number given.
QByteArray attribute(const XML_Char** attributes, const char* wanted) {
    for (int i = 0; attributes[i] != nullptr; i += 2) {
        if (QByteArray(attributes[i]) == wanted) {
            return attributes[i + 1];
        }
    }
    return {};
}

// "AB12" -> column 28, row 12.
std::pair<qint64, qint64> cellPosition(const QByteArray& reference) {
    qint64 column = 0;
    qsizetype at = 0;
    // Letters are read as base 26 with A as 1, so "AB" gives 1*26+2 = 28; the rest of the
    // reference is parsed as the row.
    for (; at < reference.size() && reference.at(at) >= 'A' && reference.at(at) <= 'Z'; ++at) {
        column = column * 26 + (reference.at(at) - 'A' + 1);
    }
    return {column, reference.mid(at).toLongLong()};
}

void XMLCALL onOrderStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto& order = *static_cast<Order*>(data);
    const QByteArray local = localName(name);
    if (local == "row") {
        const QByteArray number = attribute(attributes, "r");
        // A row without r follows the one before it: after row 4 it becomes row 5.
        const qint64 row = number.isEmpty() ? order.row + 1 : number.toLongLong();
        if (row <= order.row) {
            order.faults << QStringLiteral("row %1 after row %2").arg(row).arg(order.row);
        }
        order.row = row;
        order.column = 0;
    } else if (local == "c") {
        const QByteArray reference = attribute(attributes, "r");
        const auto [column, row] =
            reference.isEmpty() ? std::pair{order.column + 1, order.row} : cellPosition(reference);
        if (row != order.row) {
            order.faults << QStringLiteral("cell %1 in row %2")
                                .arg(QString::fromUtf8(reference))
                                .arg(order.row);
        }
        if (column <= order.column) {
            order.faults << QStringLiteral("cell %1 after column %2")
                                .arg(QString::fromUtf8(reference))
                                .arg(order.column);
        }
        order.column = column;
    }
}

// Expat may split one text node across several calls, so the pieces are appended.
void XMLCALL onText(void* data, const XML_Char* text, int length) {
    auto& reading = *static_cast<Reading*>(data);
    if (reading.inText) {
        reading.text += QString::fromUtf8(text, length);
    }
}
} // namespace

QByteArray SheetReader::sheetXml(const QString& workbookPath) {
    const RawFile file(workbookPath, RawFile::Mode::Read);
    const ZipDirectory directory = ZipDirectory::read(file);
    const int index = directory.find(FirstSheet::memberName(file, directory));
    return EntryReader::readAll(file, directory.entries.at(static_cast<size_t>(index)));
}

SheetReader::Rows SheetReader::rows(const QString& workbookPath) {
    const QByteArray xml = sheetXml(workbookPath);
    Reading reading;
    XML_Parser parser = XML_ParserCreateNS(nullptr, '\x01');
    XML_SetUserData(parser, &reading);
    XML_SetElementHandler(parser, onStart, onEnd);
    XML_SetCharacterDataHandler(parser, onText);
    // isFinal is 1 because the whole member is already in memory; on malformed XML, rows keeps
    // whatever was read before the error.
    XML_Parse(parser, xml.constData(), static_cast<int>(xml.size()), 1);
    XML_ParserFree(parser);
    return reading.rows;
}

QStringList SheetReader::orderFaults(const QByteArray& sheetXml) {
    Order order;
    XML_Parser parser = XML_ParserCreateNS(nullptr, '\x01');
    XML_SetUserData(parser, &order);
    // Only a start handler is set, because ordering is decided from the row and c attributes
    // alone.
    XML_SetStartElementHandler(parser, onOrderStart);
    if (XML_Parse(parser, sheetXml.constData(), static_cast<int>(sheetXml.size()), 1) !=
        XML_STATUS_OK) {
        order.faults << QStringLiteral("not well-formed");
    }
    XML_ParserFree(parser);
    return order.faults;
}

QMap<QByteArray, QByteArray> SheetReader::rawMembers(const QString& workbookPath) {
    const RawFile file(workbookPath, RawFile::Mode::Read);
    const ZipDirectory directory = ZipDirectory::read(file);
    QMap<QByteArray, QByteArray> members;
    for (const ZipEntry& entry : directory.entries) {
        // Reading compressedSize bytes from the data offset gives the member exactly as stored,
        // still compressed, so equal bytes mean the member was left untouched.
        members[entry.name] =
            file.readAt(ZipDirectory::dataOffset(file, entry), entry.compressedSize);
    }
    return members;
}
