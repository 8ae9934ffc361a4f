/*
 * Scans the byte array once, with position_ only moving forward. next() drops raw line breaks,
 * returns braces as group tokens, hands a backslash to controlWord() and anything else to text().
 * controlWord() reads a run of letters and then parameter(), or one non-letter as a control
 * symbol, passing "\'" on to hexEscape(). skipBinary() lets the reader jump over \bin data between
 * calls to next().
 */
#include "richtext/RtfTokenizer.h"

#include <algorithm>
#include <utility>

namespace {

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Hex digits are accepted in either case.
std::optional<int> hexValue(char c) {
    if (isDigit(c)) {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return std::nullopt;
}

// Line breaks in the file carry no meaning; text runs end at them and at the syntax characters.
bool endsText(char c) {
    return c == '\\' || c == '{' || c == '}' || c == '\r' || c == '\n';
}

} // namespace

RtfTokenizer::RtfTokenizer(QByteArray bytes) : bytes_(std::move(bytes)) {}

bool RtfTokenizer::startsAsRtf() const {
    qsizetype start = 0;
    // Spaces, tabs, CR and LF may precede the header; only the "{\rtf" prefix is checked, not the
    // version number after it.
    while (start < bytes_.size() && QByteArrayView(" \t\r\n").contains(bytes_.at(start))) {
        ++start;
    }
    return QByteArrayView(bytes_).sliced(start).startsWith("{\\rtf");
}

RtfTokenizer::Token RtfTokenizer::next() {
    while (position_ < bytes_.size()) {
        const char c = bytes_.at(position_);
        if (c == '\r' || c == '\n') {
            ++position_;
            continue;
        }
        if (c == '{' || c == '}') {
            ++position_;
            return Token{c == '{' ? Token::Type::GroupStart : Token::Type::GroupEnd, {}, {}, 0};
        }
        if (c == '\\') {
            ++position_;
            return controlWord();
        }
        // The current byte is not a text end here, so text() always consumes at least one byte.
        return text();
    }
    return Token{};
}

RtfTokenizer::Token RtfTokenizer::controlWord() {
    // A backslash as the very last byte yields End.
    if (position_ >= bytes_.size()) {
        return Token{};
    }
    const char first = bytes_.at(position_);
    if (!isLetter(first)) {
        ++position_;
        if (first == '\'') {
            return hexEscape();
        }
        // Any other non-letter, such as a digit, '*', '~' or a raw line break, is a one-byte
        // control symbol.
        return Token{Token::Type::ControlSymbol, {}, {}, static_cast<unsigned char>(first)};
    }
    const qsizetype start = position_;
    while (position_ < bytes_.size() && isLetter(bytes_.at(position_))) {
        ++position_;
    }
    // Every letter is consumed even past 32, and the parameter is read right after them.
    Token token{Token::Type::ControlWord,
                bytes_.mid(start, std::min(position_ - start, kMaxWordLength)), parameter(), 0};
    // One blank ends a control word and belongs to it.
    if (position_ < bytes_.size() && bytes_.at(position_) == ' ') {
        ++position_;
    }
    return token;
}

// Digits beyond what an int holds are consumed but do not change the value further.
std::optional<int> RtfTokenizer::parameter() {
    // A '-' counts only when a digit follows it; otherwise it stays for the next token.
    const bool negative = position_ + 1 < bytes_.size() && bytes_.at(position_) == '-' &&
                          isDigit(bytes_.at(position_ + 1));
    if (negative) {
        ++position_;
    }
    if (position_ >= bytes_.size() || !isDigit(bytes_.at(position_))) {
        return std::nullopt;
    }
    constexpr long long kLimit = 1'000'000'000;
    long long value = 0;
    while (position_ < bytes_.size() && isDigit(bytes_.at(position_))) {
        // Clamping each step keeps value*10 from overflowing: "\fs99999999999" gives 1000000000,
        // which also fits an int.
        value = std::min(kLimit, value * 10 + (bytes_.at(position_) - '0'));
        ++position_;
    }
    return static_cast<int>(negative ? -value : value);
}

// A hex escape with fewer than two hex digits yields nothing; the digits it had are consumed.
RtfTokenizer::Token RtfTokenizer::hexEscape() {
    int value = 0;
    for (int digit = 0; digit < 2; ++digit) {
        const std::optional<int> nibble =
            position_ < bytes_.size() ? hexValue(bytes_.at(position_)) : std::nullopt;
        if (!nibble) {
            // The empty text token adds nothing to the body. Example: "\'4g" consumes the '4' and
            // leaves 'g' as text.
            return Token{Token::Type::Text, {}, {}, 0};
        }
        value = value * 16 + *nibble;
        ++position_;
    }
    return Token{Token::Type::HexByte, {}, {}, static_cast<unsigned char>(value)};
}

RtfTokenizer::Token RtfTokenizer::text() {
    const qsizetype start = position_;
    while (position_ < bytes_.size() && !endsText(bytes_.at(position_))) {
        ++position_;
    }
    // Tabs and bytes of 0x80 and above stay in the run; only the syntax characters and line breaks
    // end it.
    return Token{Token::Type::Text, bytes_.mid(start, position_ - start), {}, 0};
}

void RtfTokenizer::skipBinary(qsizetype count) {
    // The clamp keeps position_ within the input; a count past the end stops there.
    position_ += std::clamp<qsizetype>(count, 0, bytes_.size() - position_);
}
