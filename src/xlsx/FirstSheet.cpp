/*
 * Locates workbook parts inside the archive by reading package relationship files with expat. Each
 * lookup starts from _rels/.rels to find the office document part. It then scans that part for its
 * first sheet element's relationship id, and scans the part's own .rels file to map ids and types
 * to targets, which resolve turns into member names. scan reads a whole member through EntryReader
 * and parses it with namespace processing, so names arrive as namespace, separator, local name. A
 * missing member or unparsable XML is reported as not a workbook.
 */
#include "xlsx/FirstSheet.h"

#include "common/AppError.h"
#include "xlsx/EntryReader.h"
#include "xlsx/RawFile.h"
#include "xlsx/ZipDirectory.h"

#include <QList>
#include <expat.h>

namespace {
// Expat joins a namespace URI and a local name with this byte, a control character that cannot
// occur in either.
constexpr char kSeparator = '\x01';
const QByteArray kOfficeDocument =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
const QByteArray kStrictOfficeDocument =
    "http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument";
// Matches a sheet element's id attribute in the relationships namespace, which expat hands over as
// the namespace URI, the separator and "id". Both the transitional and the strict URI end in
// "/relationships", so only the tail is compared.
const QByteArray kRelationshipId = "/relationships\x01id";
// The transitional and the strict type, told apart by their start only.
const QByteArray kSharedStringsType = "/sharedStrings";

// Without a separator the name had no namespace, and it is returned whole.
QByteArray localName(const XML_Char* name) {
    const QByteArray full(name);
    const qsizetype split = full.lastIndexOf(kSeparator);
    return split < 0 ? full : full.mid(split + 1);
}

AppError notAWorkbook(const RawFile& file) {
    return AppError(ErrorNumber::FileAccess,
                    QStringLiteral("“%1”不是可用的Excel工作簿（找不到工作表）。").arg(file.path()));
}

// What the scans collect: relationships (id, type, target) and the first sheet's relationship id.
struct Found {
    QList<std::array<QByteArray, 3>> relationships;
    QByteArray firstSheetId;
};

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto& found = *static_cast<Found*>(data);
    const QByteArray local = localName(name);
    if (local == "Relationship") {
        std::array<QByteArray, 3> relationship;
        // Expat's attribute list alternates name and value and ends with a null name. Unknown
        // attributes are skipped, and a missing one leaves its slot empty.
        for (int i = 0; attributes[i] != nullptr; i += 2) {
            const QByteArray attribute(attributes[i]);
            const int slot = attribute == "Id"       ? 0
                             : attribute == "Type"   ? 1
                             : attribute == "Target" ? 2
                                                     : -1;
            if (slot >= 0) {
                relationship[static_cast<size_t>(slot)] = attributes[i + 1];
            }
        }
        found.relationships.append(relationship);
    } else if (local == "sheet" && found.firstSheetId.isEmpty()) {
        for (int i = 0; attributes[i] != nullptr; i += 2) {
            if (QByteArray(attributes[i]).endsWith(kRelationshipId)) {
                found.firstSheetId = attributes[i + 1];
            }
        }
    }
}

Found scan(const RawFile& file, const ZipDirectory& directory, const QByteArray& member) {
    const int index = directory.find(member);
    if (index < 0) {
        throw notAWorkbook(file);
    }
    const QByteArray content =
        EntryReader::readAll(file, directory.entries[static_cast<size_t>(index)]);
    Found found;
    XML_Parser parser = XML_ParserCreateNS(nullptr, kSeparator);
    XML_SetUserData(parser, &found);
    XML_SetStartElementHandler(parser, onStart);
    // The final argument 1 marks this as the last buffer, so an incomplete document fails here.
    const bool parsed = XML_Parse(parser, content.constData(), static_cast<int>(content.size()),
                                  1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    if (!parsed) {
        throw notAWorkbook(file);
    }
    return found;
}

QByteArray relationshipsOf(const QByteArray& part) {
    const qsizetype slash = part.lastIndexOf('/');
    // "xl/workbook.xml" becomes "xl/_rels/workbook.xml.rels", and a part at the root such as
    // "workbook.xml" becomes "_rels/workbook.xml.rels".
    return slash < 0 ? "_rels/" + part + ".rels"
                     : part.left(slash + 1) + "_rels/" + part.mid(slash + 1) + ".rels";
}

QByteArray workbookPart(const RawFile& file, const ZipDirectory& directory) {
    QByteArray workbook;
    for (const auto& relationship : scan(file, directory, "_rels/.rels").relationships) {
        // When several relationships match, the last one wins because the loop keeps overwriting
        // workbook. Package-level targets resolve from the root, hence the empty source part:
        // splitting "" gives one empty segment, which removeLast drops.
        if (relationship[1] == kOfficeDocument || relationship[1] == kStrictOfficeDocument) {
            workbook = FirstSheet::resolve("", relationship[2]);
        }
    }
    if (workbook.isEmpty()) {
        throw notAWorkbook(file);
    }
    return workbook;
}
} // namespace

QByteArray FirstSheet::memberName(const RawFile& file, const ZipDirectory& directory) {
    const QByteArray workbook = workbookPart(file, directory);
    const QByteArray sheetId = scan(file, directory, workbook).firstSheetId;
    for (const auto& relationship :
         scan(file, directory, relationshipsOf(workbook)).relationships) {
        // An empty sheetId (no sheet element, or one without an id) matches nothing, so the loop
        // falls through to the error.
        if (!sheetId.isEmpty() && relationship[0] == sheetId) {
            return resolve(workbook, relationship[2]);
        }
    }
    throw notAWorkbook(file);
}

QByteArray FirstSheet::sharedStringsName(const RawFile& file, const ZipDirectory& directory) {
    const QByteArray workbook = workbookPart(file, directory);
    for (const auto& relationship :
         scan(file, directory, relationshipsOf(workbook)).relationships) {
        // Both relationship type variants end in "/sharedStrings". The first match is taken.
        if (relationship[1].endsWith(kSharedStringsType)) {
            return resolve(workbook, relationship[2]);
        }
    }
    return {};
}

QByteArray FirstSheet::resolve(const QByteArray& sourcePart, const QByteArray& target) {
    QList<QByteArray> parts;
    if (!target.startsWith('/')) {
        // A relative target starts from the folder of the source part: the last segment, the
        // part's own name, is dropped, so "xl/workbook.xml" leaves ["xl"].
        parts = sourcePart.split('/');
        parts.removeLast();
    }
    for (const QByteArray& piece : target.split('/')) {
        // A ".." above the root is ignored rather than failing, and empty and "." segments vanish,
        // so "/xl//./a.xml" yields "xl/a.xml".
        if (piece == "..") {
            if (!parts.isEmpty()) {
                parts.removeLast();
            }
        } else if (!piece.isEmpty() && piece != ".") {
            parts.append(piece);
        }
    }
    return parts.join('/');
}
