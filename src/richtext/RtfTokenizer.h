#pragma once

#include <QByteArray>
#include <optional>

// Cuts RTF bytes into the pieces of its syntax: braces, control words with their parameters,
// control symbols, hex escapes and runs of plain text. It never fails and never stalls: every
// token but End consumes at least one byte, and malformed escapes are consumed as far as they go.
class RtfTokenizer {
public:
    // Longer control words are cut here; RTF allows 32 letters.
    static constexpr qsizetype kMaxWordLength = 32;

    struct Token {
        enum class Type { GroupStart, GroupEnd, ControlWord, ControlSymbol, HexByte, Text, End };

        Type type = Type::End;
        // The control word's letters, or the bytes of a text run.
        QByteArray bytes;
        std::optional<int> parameter;
        // The control symbol's character, or the value of a hex escape.
        unsigned char value = 0;
    };

    explicit RtfTokenizer(QByteArray bytes);

    Token next();
    // The raw bytes after \binN, which may hold braces and backslashes; fewer at the end of input.
    void skipBinary(qsizetype count);
    // Whether the input, after leading blanks, begins the way every RTF file does.
    bool startsAsRtf() const;

private:
    Token controlWord();
    Token hexEscape();
    std::optional<int> parameter();
    Token text();

    QByteArray bytes_;
    qsizetype position_ = 0;
};
