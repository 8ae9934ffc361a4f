/*
 * Converts RTF bytes into a RichDocument by passing each RtfTokenizer token to take(), which keeps
 * a stack of GroupState. Each opening brace pushes a copy of the current state, so formatting,
 * paragraph settings and destination fall back when the group closes. Control words are tried in
 * turn as character format, paragraph format, structure and special characters. Body bytes wait in
 * pendingBytes_ and are decoded as code page 936 when the format changes or decoded text follows.
 * Runs gather in cell_, which becomes a paragraph block at a paragraph mark or a cell of rowCells_
 * at \cell, and \row turns rowCells_ into one table block; finishDocument() must run after the
 * token loop so trailing text is kept.
 */
#include "richtext/RtfReader.h"

#include "common/CodePage936.h"

#include <algorithm>
#include <string_view>

namespace {

using Token = RtfTokenizer::Token;

// Destinations whose text is not part of the body; groups marked with \* are skipped as well.
constexpr std::string_view kSkippedDestinations[] = {
    "fonttbl",   "filetbl",   "stylesheet",   "listtable", "listoverridetable",
    "revtbl",    "rsidtbl",   "generator",    "info",      "pict",
    "object",    "objdata",   "shp",          "shpinst",   "nonshppict",
    "header",    "headerl",   "headerr",      "headerf",   "footer",
    "footerl",   "footerr",   "footerf",      "footnote",  "annotation",
    "atnid",     "atnauthor", "atntime",      "atnref",    "fldinst",
    "datafield", "themedata", "latentstyles", "datastore", "xmlnstbl",
    "pgdsctbl",  "template",  "xe",           "tc",        "private",
    "docvar",    "pn",
};

// A linear, case-sensitive search over the table; the view points into the QByteArray's bytes
// without copying them.
bool isSkippedDestination(const QByteArray& word) {
    const std::string_view name(word.constData(), static_cast<size_t>(word.size()));
    return std::find(std::begin(kSkippedDestinations), std::end(kSkippedDestinations), name) !=
           std::end(kSkippedDestinations);
}

struct NamedCharacter {
    std::string_view word;
    char16_t character;
};

constexpr NamedCharacter kNamedCharacters[] = {
    {"tab", u'\t'},           {"emdash", u'\u2014'},    {"endash", u'\u2013'},
    {"bullet", u'\u2022'},    {"lquote", u'\u2018'},    {"rquote", u'\u2019'},
    {"ldblquote", u'\u201C'}, {"rdblquote", u'\u201D'}, {"emspace", u'\u2003'},
    {"enspace", u'\u2002'},   {"qmspace", u'\u2005'},
};

// A line break inside a paragraph or a table cell.
constexpr char16_t kLineSeparator = u'\u2028';
// Font sizes are in half points; the default is 12 points.
constexpr int kDefaultHalfPoints = 24;
// \fs values are clamped to 2..3276 half points, that is 1 to 1638 points.
constexpr int kLargestHalfPoints = 3276;
constexpr int kLongestFallback = 64;
// Paragraph spacing and indents beyond a page are no layout anyone means.
constexpr int kLargestSpacing = 31680;

// Control characters other than the tab would only show as boxes.
bool isKeptCharacter(int code) {
    // The code is either one byte or one UTF-16 unit; bytes of 0x80 and above pass, because they
    // are the lead and trail bytes of code page 936 characters.
    return code == '\t' || (code >= 0x20 && code != 0x7F);
}

bool isUnderline(const QByteArray& word) {
    // Words such as uld, ulw or uldb count as underline; "ul0" arrives as word "ul" with parameter
    // 0 and turns underline off. ulnone is tested before this in characterFormat().
    return word.startsWith("ul") && word != "ulnone" && word != "ulc";
}

} // namespace

// On NotRtf nothing was read, so the moved-out document is empty.
RtfReader::Result RtfReader::read(const QByteArray& bytes) {
    RtfReader reader(bytes);
    const Outcome outcome = reader.readAll();
    return Result{std::move(reader.document_), outcome};
}

RtfReader::RtfReader(const QByteArray& bytes) : tokenizer_(bytes) {}

// Only the opening check can give NotRtf; after that the loop ends at End or when take() returns
// false.
RtfReader::Outcome RtfReader::readAll() {
    if (!tokenizer_.startsAsRtf()) {
        return Outcome::NotRtf;
    }
    for (Token token = tokenizer_.next(); token.type != Token::Type::End && take(token);
         token = tokenizer_.next()) {
    }
    // Runs on Incomplete too, so text read before a truncation or a too-deep group is kept.
    finishDocument();
    return complete_ ? Outcome::Complete : Outcome::Incomplete;
}

// False once reading is over: the outermost group has closed, or nesting went too deep.
bool RtfReader::take(const Token& token) {
    // Tokens before the first "{" are dropped. closeGroup() never removes the last group, so
    // groups_ is empty only before the first brace and state() is valid after it.
    if (groups_.isEmpty() && token.type != Token::Type::GroupStart) {
        return true;
    }
    // Fallback skipping comes before all other handling; braces are not consumed by it and fall
    // through to normal processing.
    if (fallbackLeft_ > 0 && skipsFallback(token)) {
        return true;
    }
    // Reads and clears the flag, so only the token right after "{" sees true: "{\*\foo" is
    // skipped, "{\b\*\foo" is not.
    const bool firstInGroup = std::exchange(groupJustOpened_, false);
    switch (token.type) {
    case Token::Type::GroupStart:
        // The check precedes the push, so at most 256 groups are ever open and the 257th "{" ends
        // reading as Incomplete.
        if (groups_.size() >= kMaxDepth) {
            return false;
        }
        openGroup();
        return true;
    case Token::Type::GroupEnd:
        return closeGroup();
    case Token::Type::ControlWord:
        controlWord(token.bytes, token.parameter);
        return true;
    case Token::Type::ControlSymbol:
        if (firstInGroup && token.value == '*') {
            state().destination = Destination::Skipped;
        } else {
            controlSymbol(token.value);
        }
        return true;
    case Token::Type::HexByte:
        // Hex bytes share the buffer with raw text, so "\'b0\'a1" and the same two bytes written
        // raw decode to the same character.
        bodyBytes(QByteArray(1, static_cast<char>(token.value)));
        return true;
    case Token::Type::Text:
        bodyBytes(token.bytes);
        return true;
    case Token::Type::End:
        break;
    }
    return false;
}

// The characters after \uN that stand in for it in older readers: each text byte, hex escape or
// control word counts as one; a brace ends the fallback early. True when the token is used up.
bool RtfReader::skipsFallback(const Token& token) {
    switch (token.type) {
    case Token::Type::GroupStart:
    case Token::Type::GroupEnd:
    case Token::Type::End:
        fallbackLeft_ = 0;
        return false;
    case Token::Type::Text: {
        const qsizetype skipped = std::min<qsizetype>(fallbackLeft_, token.bytes.size());
        fallbackLeft_ -= static_cast<int>(skipped);
        groupJustOpened_ = false;
        bodyBytes(token.bytes.sliced(skipped));
        return true;
    }
    case Token::Type::ControlWord:
    case Token::Type::ControlSymbol:
    case Token::Type::HexByte:
        // A control word, symbol or hex escape counts as one fallback character and is dropped
        // whole.
        --fallbackLeft_;
        groupJustOpened_ = false;
        return true;
    }
    return false;
}

void RtfReader::openGroup() {
    // The first group starts from defaults; each inner one copies its parent, so "{\b x}" leaves
    // bold on only inside the braces.
    groups_.append(groups_.isEmpty() ? GroupState{} : state());
    groupJustOpened_ = true;
}

bool RtfReader::closeGroup() {
    // The outermost group is not popped, so state() and paragraphBlock() still have a group in
    // finishDocument(); complete_ marks that the document ended properly.
    if (groups_.size() == 1) {
        complete_ = true;
        return false;
    }
    groups_.removeLast();
    return true;
}

void RtfReader::controlWord(const QByteArray& word, std::optional<int> parameter) {
    // \bin is handled in every destination, because its raw bytes may hold braces that would
    // otherwise unbalance the groups. A missing or negative parameter skips nothing.
    if (word == "bin") {
        tokenizer_.skipBinary(std::max(0, parameter.value_or(0)));
        return;
    }
    // Inside skipped destinations every word but \bin is ignored; in the colour table only
    // components matter.
    switch (state().destination) {
    case Destination::Skipped:
        return;
    case Destination::ColourTable:
        colourComponent(word, parameter);
        return;
    case Destination::Body:
        break;
    }
    // Skipping applies to the current group and everything nested in it, as in "{\fonttbl ...}".
    if (isSkippedDestination(word)) {
        state().destination = Destination::Skipped;
    } else if (word == "colortbl") {
        state().destination = Destination::ColourTable;
        // A later \colortbl replaces the earlier table rather than extending it.
        colours_.clear();
    } else if (!characterFormat(word, parameter) && !paragraphFormat(word, parameter) &&
               !structure(word)) {
        special(word, parameter);
    }
}

bool RtfReader::characterFormat(const QByteArray& word, std::optional<int> parameter) {
    RichDocument::Format& format = state().format;
    // A missing parameter means on: "\b" sets bold, "\b0" clears it.
    const bool on = parameter.value_or(1) != 0;
    if (word == "b") {
        format.bold = on;
    } else if (word == "i") {
        format.italic = on;
    } else if (word == "ulnone") {
        format.underline = false;
    } else if (isUnderline(word)) {
        format.underline = on;
    } else if (word == "fs") {
        const int halfPoints = parameter.value_or(kDefaultHalfPoints);
        // Examples: missing, zero or negative gives 24, which is 12 points; \fs1 clamps to 2,
        // which is 1 point; \fs21 gives 10.5 points.
        format.points =
            std::clamp(halfPoints > 0 ? halfPoints : kDefaultHalfPoints, 2, kLargestHalfPoints) /
            2.0;
    } else if (word == "cf") {
        const int index = parameter.value_or(0);
        // Index 0 and indices past the table give an invalid QColor, the same value the table
        // stores for an entry without components.
        format.colour = index > 0 && index < colours_.size() ? colours_.at(index) : QColor();
    } else if (word == "plain") {
        // Resets only the character format; alignment, spacing and table state stay.
        format = RichDocument::Format{};
    } else {
        return false;
    }
    return true;
}

bool RtfReader::paragraphFormat(const QByteArray& word, std::optional<int> parameter) {
    GroupState& group = state();
    // Shared by all spacing words; negative values become 0 and the upper bound of 31680 twips is
    // 22 inches.
    const int twips = std::clamp(parameter.value_or(0), 0, kLargestSpacing);
    if (word == "pard") {
        group.alignment = RichDocument::Alignment::Left;
        group.spacing = RichDocument::Spacing{};
        // Clearing inTable means paragraph marks after \pard end real paragraphs again unless
        // \intbl follows.
        group.inTable = false;
    } else if (word == "sb") {
        group.spacing.before = twips;
    } else if (word == "sa") {
        group.spacing.after = twips;
    } else if (word == "li") {
        group.spacing.indent = twips;
    } else if (word == "ql") {
        group.alignment = RichDocument::Alignment::Left;
    } else if (word == "qc") {
        group.alignment = RichDocument::Alignment::Centre;
    } else if (word == "qr") {
        group.alignment = RichDocument::Alignment::Right;
    } else if (word == "qj") {
        group.alignment = RichDocument::Alignment::Justify;
    } else if (word == "intbl") {
        group.inTable = true;
    } else {
        return false;
    }
    return true;
}

bool RtfReader::structure(const QByteArray& word) {
    // Section and page breaks end the paragraph like \par.
    if (word == "par" || word == "sect" || word == "page") {
        endParagraph();
    } else if (word == "line" || word == "nestrow") {
        // Nested tables are flattened into the outer cell: a nested row becomes a line break and a
        // nested cell a tab.
        appendText(QString(QChar(kLineSeparator)));
    } else if (word == "nestcell") {
        appendText(QStringLiteral("\t"));
    } else if (word == "cell") {
        endCell();
    } else if (word == "row") {
        endRow();
    } else {
        return false;
    }
    return true;
}

void RtfReader::special(const QByteArray& word, std::optional<int> parameter) {
    if (word == "u" && parameter) {
        const int code = *parameter < 0 ? *parameter + 0x10000 : *parameter;
        if (code <= 0xFFFF && isKeptCharacter(code)) {
            appendText(QString(QChar(static_cast<char16_t>(code))));
        }
        // Set even when the character was dropped, so its fallback never shows either.
        fallbackLeft_ = state().fallbackLength;
        return;
    }
    if (word == "uc") {
        state().fallbackLength = std::clamp(parameter.value_or(1), 0, kLongestFallback);
        return;
    }
    for (const NamedCharacter& named : kNamedCharacters) {
        if (word == QByteArrayView(named.word.data(), static_cast<qsizetype>(named.word.size()))) {
            appendText(QString(QChar(named.character)));
            return;
        }
    }
}

void RtfReader::controlSymbol(unsigned char symbol) {
    // Symbols in the colour table or skipped destinations have no effect.
    if (state().destination != Destination::Body) {
        return;
    }
    switch (symbol) {
    case '\\':
    case '{':
    case '}':
        // Escaped braces and backslashes go through the byte buffer like any other text byte.
        bodyBytes(QByteArray(1, static_cast<char>(symbol)));
        break;
    case '~':
        appendText(QString(QChar(u'\u00A0')));
        break;
    case '_':
        appendText(QString(QChar(u'\u2011')));
        break;
    // A backslash followed by a raw line break acts as \par.
    case '\n':
    case '\r':
        endParagraph();
        break;
    default:
        break;
    }
}

void RtfReader::colourComponent(const QByteArray& word, std::optional<int> parameter) {
    // A missing parameter counts as 0, and values are clamped to 0..255.
    const int value = std::clamp(parameter.value_or(0), 0, 255);
    if (word == "red") {
        red_ = value;
    } else if (word == "green") {
        green_ = value;
    } else if (word == "blue") {
        blue_ = value;
    }
}

// Each ";" ends an entry; an entry without components is the default colour.
void RtfReader::colourTableText(const QByteArray& bytes) {
    for (const char c : bytes) {
        if (c != ';') {
            continue;
        }
        // Once any component is set, the missing ones count as 0: "\red255;" gives (255, 0, 0).
        const bool isDefault = red_ < 0 && green_ < 0 && blue_ < 0;
        colours_.append(isDefault
                            ? QColor()
                            : QColor(std::max(red_, 0), std::max(green_, 0), std::max(blue_, 0)));
        red_ = green_ = blue_ = -1;
    }
}

// Body bytes are kept until the format changes or other text follows, so that the two bytes of
// one code page 936 character decode together whether they came escaped or raw.
void RtfReader::bodyBytes(const QByteArray& bytes) {
    switch (state().destination) {
    case Destination::Skipped:
        return;
    case Destination::ColourTable:
        colourTableText(bytes);
        return;
    case Destination::Body:
        break;
    }
    // Bytes written under different formats never share a run; bytes of equal format keep
    // collecting across tokens.
    if (!pendingBytes_.isEmpty() && pendingFormat_ != state().format) {
        flushBytes();
    }
    pendingFormat_ = state().format;
    for (const char c : bytes) {
        // The cast makes bytes 0x80 and above compare as large values, so they are kept.
        if (isKeptCharacter(static_cast<unsigned char>(c))) {
            pendingBytes_.append(c);
        }
    }
}

void RtfReader::flushBytes() {
    if (pendingBytes_.isEmpty()) {
        return;
    }
    // The whole buffer is decoded at once, so double-byte characters split across tokens still
    // pair up.
    addRun(CodePage936::decode(pendingBytes_), pendingFormat_);
    pendingBytes_.clear();
}

void RtfReader::appendText(const QString& text) {
    flushBytes();
    if (state().destination == Destination::Body) {
        addRun(text, state().format);
    }
}

void RtfReader::addRun(const QString& text, const RichDocument::Format& format) {
    if (text.isEmpty()) {
        return;
    }
    // Adjacent text with an equal format joins one run: bold "a" then bold "b" gives the run "ab".
    if (!cell_.isEmpty() && cell_.last().format == format) {
        cell_.last().text += text;
    } else {
        cell_.append(RichDocument::Run{text, format});
    }
}

// Inside a table cell a paragraph mark only breaks the line: the cell goes on.
void RtfReader::endParagraph() {
    // Inside a table cell the mark becomes U+2028 in the current cell.
    if (state().inTable) {
        appendText(QString(QChar(kLineSeparator)));
        return;
    }
    flushBytes();
    // Alignment and spacing come from the group active at the paragraph mark, not from where the
    // paragraph's text began.
    document_.blocks.append(paragraphBlock());
    cell_.clear();
}

RichDocument::Block RtfReader::paragraphBlock() const {
    const GroupState& group = groups_.last();
    // A paragraph is a block of one cell, marked as not a table.
    return RichDocument::Block{{cell_}, false, group.alignment, group.spacing};
}

void RtfReader::endCell() {
    flushBytes();
    // Empty cells are appended too, so "\cell\cell" yields two cells and columns keep their
    // places.
    rowCells_.append(cell_);
    cell_.clear();
}

void RtfReader::endRow() {
    flushBytes();
    // Text after the last \cell becomes one more cell; nothing is added when there is none.
    if (!cell_.isEmpty()) {
        rowCells_.append(cell_);
        cell_.clear();
    }
    if (!rowCells_.isEmpty()) {
        document_.blocks.append(
            RichDocument::Block{rowCells_, true, RichDocument::Alignment::Left, {}});
        rowCells_.clear();
    }
}

// What was read after the last paragraph mark or row end is kept as the document's last block.
void RtfReader::finishDocument() {
    // Empty only when no "{" was ever read; paragraphBlock() needs a group to read.
    if (groups_.isEmpty()) {
        return;
    }
    flushBytes();
    // An unfinished row takes the text of its unfinished cell along with it.
    if (!rowCells_.isEmpty()) {
        endRow();
    } else if (!cell_.isEmpty()) {
        document_.blocks.append(paragraphBlock());
        cell_.clear();
    }
}
