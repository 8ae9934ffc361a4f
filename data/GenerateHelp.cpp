// Builds the operator's guide help.rtf from its readable source help.md:
// generate-help <output file> <source file>
// The source is a small part of Markdown, one block per line:
//   "# ", "## ", "### "   headings of three levels
//   "- "                  a bulleted item
//   "> "                  a note, shown set off in colour
//   "| a | b |"           a table row; a row of dashes under the first row is skipped, and the
//                         first row of each table is bold
//   other lines           paragraphs; consecutive lines join, a blank line ends a paragraph
//   "**text**"            bold, within any block
// Text is written the way Chinese word processors write RTF: code page 936 bytes as \'hh escapes,
// with \uN for the few characters code page 936 lacks. The file is made under a temporary name
// and renamed into place.

#include "common/AppError.h"
#include "common/CodePage936.h"

#include <QFile>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>

namespace {

const char* const kProlog =
    "{\\rtf1\\ansi\\ansicpg936\\deff0\\deflang2052\n"
    "{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}"
    "{\\f1\\fnil\\fcharset134 \\'ba\\'da\\'cc\\'e5;}}\n"
    "{\\colortbl ;\\red0\\green0\\blue0;\\red31\\green73\\blue125;\\red192\\green0\\blue0;}\n"
    "{\\*\\generator generate-help;}\\viewkind4\\uc1\n";

// Paragraph and character settings of each kind of block; every block starts from plain text.
const char* const kTitle = "\\pard\\qc\\sb120\\sa240\\plain\\f1\\b\\fs36\\cf2 ";
const char* const kSection = "\\pard\\sb360\\sa120\\plain\\f1\\b\\fs30\\cf2 ";
const char* const kSubsection = "\\pard\\sb200\\sa80\\plain\\f1\\b\\fs24\\cf1 ";
const char* const kParagraph = "\\pard\\sa100\\plain\\f0\\fs21 ";
const char* const kBullet = "\\pard\\li360\\sa60\\plain\\f0\\fs21 ";
const char* const kNote = "\\pard\\li240\\sa100\\plain\\f0\\i\\fs21\\cf3 ";
const char* const kCell = "\\pard\\intbl\\plain\\f0\\fs20 ";
// The width of a table, in twips, shared out evenly among its columns.
constexpr int kTableWidth = 9600;

QByteArray hexEscape(unsigned char byte) {
    static const char digits[] = "0123456789abcdef";
    return QByteArray("\\'") + digits[byte >> 4] + digits[byte & 0x0F];
}

// Code page 936 bytes of text: a lead byte and its trail are both escaped, since a trail byte can
// look like a backslash or a brace.
QByteArray escapeEncoded(const QByteArray& encoded) {
    QByteArray out;
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const auto byte = static_cast<unsigned char>(encoded.at(i));
        if (byte >= 0x81 && i + 1 < encoded.size()) {
            out += hexEscape(byte);
            out += hexEscape(static_cast<unsigned char>(encoded.at(++i)));
        } else if (byte >= 0x80) {
            out += hexEscape(byte);
        } else if (byte == '\\' || byte == '{' || byte == '}') {
            out += '\\';
            out += static_cast<char>(byte);
        } else if (byte == '\t') {
            out += "\\tab ";
        } else {
            out += static_cast<char>(byte);
        }
    }
    return out;
}

// \uN takes a signed 16-bit number, one per UTF-16 unit, followed by a fallback of one "?".
QByteArray unicodeEscape(const QString& character) {
    QByteArray out;
    for (const QChar unit : character) {
        out += "\\u" + QByteArray::number(static_cast<qint16>(unit.unicode())) + '?';
    }
    return out;
}

QByteArray plainText(const QString& text) {
    try {
        return escapeEncoded(CodePage936::encode(text));
    } catch (const AppError&) {
        QByteArray out;
        for (const char32_t code : text.toUcs4()) {
            const QString character = QString::fromUcs4(&code, 1);
            out += CodePage936::canEncode(character) ? escapeEncoded(CodePage936::encode(character))
                                                     : unicodeEscape(character);
        }
        return out;
    }
}

// "**" switches bold on and off within the block.
QByteArray inlineText(const QString& text) {
    QByteArray out;
    const QStringList pieces = text.split(QStringLiteral("**"));
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (pieces.at(i).isEmpty()) {
            continue;
        }
        const bool bold = i % 2 == 1;
        out += bold ? "{\\b " + plainText(pieces.at(i)) + "}" : plainText(pieces.at(i));
    }
    return out;
}

QStringList cellsOf(const QString& line) {
    QString inner = line.trimmed();
    inner = inner.mid(1, inner.endsWith(QLatin1Char('|')) ? inner.size() - 2 : -1);
    QStringList cells = inner.split(QLatin1Char('|'));
    for (QString& cell : cells) {
        cell = cell.trimmed();
    }
    return cells;
}

bool isRule(const QString& line) {
    const QString trimmed = line.trimmed();
    return trimmed.startsWith(QLatin1Char('|')) &&
           trimmed.count(QLatin1Char('-')) + trimmed.count(QLatin1Char('|')) +
                   trimmed.count(QLatin1Char(':')) + trimmed.count(QLatin1Char(' ')) ==
               trimmed.size();
}

QByteArray tableRow(const QStringList& cells, bool heading) {
    QByteArray out = "\\trowd\\trgaph108\\trleft0";
    const qsizetype columns = std::max<qsizetype>(1, cells.size());
    for (qsizetype i = 1; i <= columns; ++i) {
        out += "\\cellx" + QByteArray::number(kTableWidth * i / columns);
    }
    out += '\n';
    out += kCell;
    for (const QString& cell : cells) {
        out += (heading ? "{\\b " + inlineText(cell) + "}" : inlineText(cell)) + "\\cell ";
    }
    return out + "\\row\n";
}

QByteArray block(const char* settings, const QString& text) {
    return settings + inlineText(text) + "\\par\n";
}

// Lines of one paragraph join with nothing between when either side is Chinese text.
QString joined(const QString& paragraph, const QString& line) {
    if (paragraph.isEmpty()) {
        return line;
    }
    const bool wide = paragraph.back().unicode() >= 0x80 || line.front().unicode() >= 0x80;
    return paragraph + (wide ? QString() : QStringLiteral(" ")) + line;
}

class Converter {
public:
    QByteArray convert(const QString& source) {
        for (const QString& rawLine : source.split(QLatin1Char('\n'))) {
            take(rawLine.trimmed());
        }
        endParagraph();
        return kProlog + out_ + "}\n";
    }

private:
    void take(const QString& line) {
        if (!line.startsWith(QLatin1Char('|'))) {
            tableRows_ = 0;
        }
        if (line.isEmpty()) {
            endParagraph();
        } else if (line.startsWith(QLatin1Char('|'))) {
            endParagraph();
            if (!isRule(line)) {
                out_ += tableRow(cellsOf(line), tableRows_ == 0);
                ++tableRows_;
            }
        } else if (const auto heading = headingOf(line)) {
            endParagraph();
            out_ += block(heading->first, heading->second);
        } else if (line.startsWith(QStringLiteral("- "))) {
            endParagraph();
            out_ += block(kBullet, QStringLiteral("· ") + line.mid(2));
        } else if (line.startsWith(QStringLiteral("> "))) {
            endParagraph();
            out_ += block(kNote, line.mid(2));
        } else {
            paragraph_ = joined(paragraph_, line);
        }
    }

    static std::optional<std::pair<const char*, QString>> headingOf(const QString& line) {
        if (line.startsWith(QStringLiteral("### "))) {
            return std::pair{kSubsection, line.mid(4)};
        }
        if (line.startsWith(QStringLiteral("## "))) {
            return std::pair{kSection, line.mid(3)};
        }
        if (line.startsWith(QStringLiteral("# "))) {
            return std::pair{kTitle, line.mid(2)};
        }
        return std::nullopt;
    }

    void endParagraph() {
        if (!paragraph_.isEmpty()) {
            out_ += block(kParagraph, paragraph_);
            paragraph_.clear();
        }
    }

    QByteArray out_;
    QString paragraph_;
    int tableRows_ = 0;
};

QString readSource(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw AppError(ErrorNumber::FileAccess, QStringLiteral("cannot read ") + path);
    }
    return QString::fromUtf8(file.readAll());
}

void writeAtomically(const QString& target, const QByteArray& content) {
    const QString temporary = target + QStringLiteral(".new");
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(content) != content.size() || !file.flush()) {
        throw AppError(ErrorNumber::FileAccess, QStringLiteral("cannot write ") + temporary);
    }
    file.close();
    QFile::remove(target);
    if (!QFile::rename(temporary, target)) {
        throw AppError(ErrorNumber::FileAccess, QStringLiteral("cannot write ") + target);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: generate-help <output file> <source file>\n");
        return 2;
    }
    try {
        Converter converter;
        writeAtomically(QString::fromLocal8Bit(argv[1]),
                        converter.convert(readSource(QString::fromLocal8Bit(argv[2]))));
    } catch (const AppError& error) {
        std::fprintf(stderr, "generate-help: %d %s\n", error.number(),
                     error.description().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
