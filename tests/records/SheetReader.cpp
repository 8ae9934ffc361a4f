/*
 * Reads back a workbook written by the exporter, for tests to check. sheetXml finds the first
 * worksheet inside the zip archive and reads that entry out in full. rows parses that XML with
 * expat, building a map from row number to column letters to cell text. The three callbacks share
 * one Reading. rawMembers instead returns each archive member's bytes exactly as stored, without
 * inflating them.
 */
#include "SheetReader.h"

#include "records/EntryReader.h"
#include "records/FirstSheet.h"
#include "records/RawFile.h"
#include "records/ZipDirectory.h"

#include <QRegularExpression>
#include <expat.h>

namespace {
// Holds the parse state shared by the callbacks: the current row and column come from the "r"
// attributes, and text gathers between a t element's start and end.
struct Reading {
    SheetReader::Rows rows;
    int row = 0;
    QString column;
    QString text;
    bool inText = false;
};

QByteArray localName(const XML_Char* name) {
    const QByteArray full(name);
    // In namespace mode expat passes "uri\x01local"; when no separator is present lastIndexOf
    // gives -1 and the whole name is kept.
    return full.mid(full.lastIndexOf('\x01') + 1);
}

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto& reading = *static_cast<Reading*>(data);
    const QByteArray local = localName(name);
    for (int i = 0; attributes[i] != nullptr; i += 2) {
        if (QByteArray(attributes[i]) != "r") {
            continue;
        }
        const QString value = QString::fromUtf8(attributes[i + 1]);
        if (local == "row") {
            reading.row = value.toInt();
        } else if (local == "c") {
            // Keeps the letters before the first digit, so a cell reference "C12" gives column
            // "C".
            reading.column = value.left(value.indexOf(QRegularExpression(QStringLiteral("[0-9]"))));
        }
    }
    if (local == "t") {
        reading.inText = true;
        reading.text.clear();
    }
}

void XMLCALL onEnd(void* data, const XML_Char* name) {
    auto& reading = *static_cast<Reading*>(data);
    if (localName(name) == "t") {
        reading.inText = false;
        // The text is stored when its t element ends, so in a cell with several t elements the
        // last one wins.
        reading.rows[reading.row][reading.column] = reading.text;
    }
}

void XMLCALL onText(void* data, const XML_Char* text, int length) {
    auto& reading = *static_cast<Reading*>(data);
    if (reading.inText) {
        // expat may deliver one text in several pieces, so they are appended.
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
    // Namespace processing is on, with '\x01' as separator, so localName can strip the namespace
    // URI from each element name.
    XML_Parser parser = XML_ParserCreateNS(nullptr, '\x01');
    XML_SetUserData(parser, &reading);
    XML_SetElementHandler(parser, onStart, onEnd);
    XML_SetCharacterDataHandler(parser, onText);
    // The whole document goes in one call, with the final flag set.
    XML_Parse(parser, xml.constData(), static_cast<int>(xml.size()), 1);
    XML_ParserFree(parser);
    return reading.rows;
}

QMap<QByteArray, QByteArray> SheetReader::rawMembers(const QString& workbookPath) {
    const RawFile file(workbookPath, RawFile::Mode::Read);
    const ZipDirectory directory = ZipDirectory::read(file);
    QMap<QByteArray, QByteArray> members;
    for (const ZipEntry& entry : directory.entries) {
        // Reads compressedSize bytes from the member's data offset, so compressed members stay
        // compressed.
        members[entry.name] =
            file.readAt(ZipDirectory::dataOffset(file, entry), entry.compressedSize);
    }
    return members;
}
