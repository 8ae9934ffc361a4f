/*
 * Parses only the first element of a sheet's tail text to see whether it is a row. It records the
 * byte offsets of the element's start, the end of its start tag and its end, plus its r, s and
 * customFormat attributes. first splits the text at those offsets into the part before the cells
 * and the part after, turning an empty element into an open and close pair. filledAs later splices
 * new cell XML between the two parts, inserting an r attribute when the row had none.
 */
#include "xlsx/FormattedRow.h"

#include <expat.h>
#include <limits>
#include <optional>

namespace {
// The tail closes elements it never opened, so it is parsed inside a wrapper and only up to the
// end of its first element.
const QByteArray kWrapper = "<w>";

QByteArray localName(const QByteArray& name) {
    // With no colon, lastIndexOf gives -1 and mid(0) keeps the whole name; the parser here is not
    // namespace-aware, so prefixes stay in names.
    return name.mid(name.lastIndexOf(':') + 1);
}

struct Parse {
    XML_Parser parser = nullptr;
    int depth = 0;
    bool isRow = false;
    QByteArray name;
    std::optional<QByteArray> number;
    QByteArray style;
    bool customFormat = false;
    qint64 start = -1;
    qint64 startTagEnd = -1;
    qint64 end = -1;
};

// Expat's offsets count the wrapper too, and subtracting its size maps them back into the caller's
// text.
qint64 textIndex(XML_Parser parser) {
    return XML_GetCurrentByteIndex(parser) - kWrapper.size();
}

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto& parse = *static_cast<Parse*>(data);
    // Depth 1 is the wrapper, so depth 2 is the tail's first element; deeper elements only move
    // the counter.
    if (++parse.depth != 2) {
        return;
    }
    parse.name = name;
    parse.isRow = localName(parse.name) == "row";
    parse.start = textIndex(parse.parser);
    parse.startTagEnd = parse.start + XML_GetCurrentByteCount(parse.parser);
    for (int i = 0; attributes[i] != nullptr; i += 2) {
        const QByteArray attribute(attributes[i]);
        const QByteArray value(attributes[i + 1]);
        if (attribute == "r") {
            parse.number = value;
        } else if (attribute == "s") {
            parse.style = value;
        } else if (attribute == "customFormat") {
            parse.customFormat = value == "1" || value == "true";
        }
    }
}

void XMLCALL onEnd(void* data, const XML_Char*) {
    auto& parse = *static_cast<Parse*>(data);
    if (parse.depth-- == 2) {
        const int count = XML_GetCurrentByteCount(parse.parser);
        // Expat reports a byte count of zero for the end event of an empty element, whose end is
        // then where its start tag ended. Otherwise the end lies just past the end tag. Stopping
        // here keeps the parser away from the unmatched rest of the tail.
        parse.end = count == 0 ? parse.startTagEnd : textIndex(parse.parser) + count;
        XML_StopParser(parse.parser, XML_FALSE);
    }
}
} // namespace

std::optional<FormattedRow> FormattedRow::first(const QByteArray& text) {
    Parse parse;
    parse.parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parse.parser, &parse);
    XML_SetElementHandler(parse.parser, onStart, onEnd);
    const QByteArray wrapped = kWrapper + text;
    // The buffer is not marked final, so the wrapper left open is no error. The return value is
    // not consulted; only the offsets set by the handlers decide the result.
    XML_Parse(parse.parser, wrapped.constData(), static_cast<int>(wrapped.size()), 0);
    XML_ParserFree(parse.parser);
    if (!parse.isRow || parse.end < 0) {
        return std::nullopt;
    }
    FormattedRow row;
    if (parse.number) {
        bool readable = false;
        const quint32 number = parse.number->toUInt(&readable);
        // With r="7", number_ is 7; with r="" or r="x", it becomes the largest quint32.
        row.number_ = readable ? number : std::numeric_limits<quint32>::max();
    }
    // The start offset points at "<", so the name ends one byte plus the qualified name's length
    // after it: for "<x:row" at 0, nameEnd_ is 6.
    row.nameEnd_ = parse.start + 1 + parse.name.size();
    bool styleIsIndex = false;
    parse.style.toUInt(&styleIsIndex);
    // The row's style is passed on only when customFormat is set and s is a plain unsigned number.
    row.cellStyle_ = parse.customFormat && styleIsIndex ? parse.style : QByteArray();
    row.end_ = parse.end;
    const bool emptyElement = parse.end == parse.startTagEnd;
    if (emptyElement) {
        // "<row .../>" opens as "<row ...>" and gets its end tag.
        const QByteArray tag = text.mid(parse.start, parse.startTagEnd - parse.start);
        // For <row r="5"/>, tag.first(lastIndexOf('/')) keeps <row r="5" and ">" closes it.
        row.before_ = text.left(parse.start) + tag.first(tag.lastIndexOf('/')) + ">";
        row.after_ = "</" + parse.name + ">";
    } else {
        row.before_ = text.left(parse.startTagEnd);
        row.after_ = text.mid(parse.startTagEnd, parse.end - parse.startTagEnd);
    }
    return row;
}

QByteArray FormattedRow::filledAs(quint32 number, const QByteArray& cellsXml) const {
    QByteArray start = before_;
    if (!number_) {
        start.insert(nameEnd_, " r=\"" + QByteArray::number(number) + "\"");
    }
    return start + cellsXml + after_;
}
