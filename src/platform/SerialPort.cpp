/*
 * Adds a text overload of Output that refuses non-ASCII commands, because toLatin1 would send
 * other characters as different bytes.
 */
#include "platform/SerialPort.h"

#include "common/AppError.h"

#include <algorithm>

namespace {

bool isAscii(const QString& text) {
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

} // namespace

void SerialPort::Output(const QString& command) {
    if (!isAscii(command)) {
        throw AppError(ErrorNumber::EncodingFailed,
                       QStringLiteral("串口命令只能含 ASCII 字符：") + command);
    }
    Output(command.toLatin1());
}
