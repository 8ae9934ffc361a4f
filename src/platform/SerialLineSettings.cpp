/*
 * Parses the four comma-separated fields of a serial line setting into a SerialLineSettings,
 * trimming each field and checking it with its own helper. A wrong field count or any bad field
 * throws InvalidSetting naming the whole text.
 */
#include "platform/SerialLineSettings.h"

#include "common/AppError.h"

#include <QStringList>
#include <algorithm>
#include <optional>

namespace {

[[noreturn]] void refuse(const QString& text) {
    throw AppError(ErrorNumber::InvalidSetting, QStringLiteral("无效的串口参数：") + text);
}

// Digits only, so a value that toInt would accept with a sign, such as "+9600" or "-1", is
// refused.
bool isDecimal(const QString& field) {
    return !field.isEmpty() &&
           std::all_of(field.cbegin(), field.cend(), [](QChar c) { return c.isDigit(); });
}

std::optional<int> baudRateOf(const QString& field) {
    bool ok = false;
    const int rate = field.toInt(&ok);
    // ok is false when the digits overflow an int; a rate of 0 is refused as well.
    if (!isDecimal(field) || !ok || rate <= 0) {
        return std::nullopt;
    }
    return rate;
}

std::optional<SerialLineSettings::Parity> parityOf(const QString& field) {
    using Parity = SerialLineSettings::Parity;
    // One letter in either case; a longer word such as "none" is refused.
    const QString letter = field.toLower();
    if (letter == u"n") {
        return Parity::None;
    }
    if (letter == u"e") {
        return Parity::Even;
    }
    if (letter == u"o") {
        return Parity::Odd;
    }
    if (letter == u"m") {
        return Parity::Mark;
    }
    if (letter == u"s") {
        return Parity::Space;
    }
    return std::nullopt;
}

// Qt's serial ports handle 5 to 8 data bits.
std::optional<int> dataBitsOf(const QString& field) {
    // Exactly one character from 5 to 8, so "08" and "9" are both refused.
    if (field.size() != 1 || field[0] < u'5' || field[0] > u'8') {
        return std::nullopt;
    }
    return field[0].digitValue();
}

std::optional<SerialLineSettings::StopBits> stopBitsOf(const QString& field) {
    using StopBits = SerialLineSettings::StopBits;
    if (field == u"1") {
        return StopBits::One;
    }
    // Compared exactly as written, so "1.0" and "2.0" are not accepted.
    if (field == u"1.5") {
        return StopBits::OneAndHalf;
    }
    if (field == u"2") {
        return StopBits::Two;
    }
    return std::nullopt;
}

} // namespace

SerialLineSettings SerialLineSettings::parse(const QString& text) {
    // The text is split before each field is trimmed, so " 9600 , N , 8 , 1.5 " parses, while
    // three or five fields are refused.
    QStringList fields = text.split(u',');
    if (fields.size() != 4) {
        refuse(text);
    }
    for (QString& field : fields) {
        field = field.trimmed();
    }
    const auto rate = baudRateOf(fields[0]);
    const auto parity = parityOf(fields[1]);
    const auto dataBits = dataBitsOf(fields[2]);
    const auto stopBits = stopBitsOf(fields[3]);
    if (!rate || !parity || !dataBits || !stopBits) {
        refuse(text);
    }
    return SerialLineSettings{*rate, *parity, *dataBits, *stopBits};
}
