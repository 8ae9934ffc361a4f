/*
 * Writes the direction character, then each byte as a space and two uppercase hex digits; for
 * example '>' with bytes 0x59 and 0x00 gives "> 59 00".
 */
#include "HexLine.h"

std::string HexLine::format(char direction, const QByteArray& bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string line(1, direction);
    line.reserve(1 + static_cast<size_t>(bytes.size()) * 3);
    for (const char byte : bytes) {
        // Unsigned, so that bytes above 0x7F index the digit table as 8 to F and never negatively.
        const auto value = static_cast<unsigned char>(byte);
        line += ' ';
        line += digits[value >> 4];
        line += digits[value & 0x0F];
    }
    return line;
}
